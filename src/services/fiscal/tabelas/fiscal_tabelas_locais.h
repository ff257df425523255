#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The fiscal tables kept as files: "fiscal_tabelas" in the data folder (owner only), one
// "<name>.json" per table ("rtc", "icms_uf") and the record of applied tables ("_estado").
namespace FiscalTabelasLocais {

// The folder, created with its parents when missing. Throws AppException when the data
// folder cannot be had or the folder cannot be made.
QString pasta();
// The table's file (not created).
QString arquivo(const QString& nome);
// The file's text; none when it does not exist or cannot be read.
std::optional<QString> ler(const QString& nome);
// Replaces the table's file whole: a failure leaves the previous file as it was. Throws.
void gravar(const QString& nome, const QString& texto);
// The record of applied tables; empty when missing or not a JSON object.
QVariantMap lerEstado();

// Tests put the folder elsewhere; empty: the data folder's.
void definirPasta(const QString& caminho);

}  // namespace FiscalTabelasLocais
