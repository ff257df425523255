#pragma once

// How the open of a file this process has just created does its structure work (see
// DatabaseHelper::openLocal and database()).
namespace ArquivoNovo {

// Off: the work runs statement by statement with foreign keys on, and the fiscal catalogues are
// written after the users, as it once did (tests that compare the two; on by default: one
// transaction with foreign keys off, the catalogues written while the initial passwords are
// derived).
void setEmUmaTransacao(bool enabled);

}  // namespace ArquivoNovo
