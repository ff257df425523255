#pragma once

// Private to the validator's sources: the structural rules of each kind of fiscal XML, run on
// the parsed document. Not for other includes (it brings in libxml2).

#include <QStringList>

#include <libxml/tree.h>

namespace xsdestrutura {

// Each appends one message per broken rule, in the order of its rules; a rule that the
// document cannot go on without ends its set.
void validarEstruturaNfe(const xmlNode* raiz, bool nfce, QStringList& erros);
void validarEstruturaCancelamento(const xmlNode* raiz, QStringList& erros);
void validarEstruturaInutilizacao(const xmlNode* raiz, QStringList& erros);
void validarEstruturaNfseDps(const xmlNode* raiz, QStringList& erros);
void validarEstruturaNfseEvento(const xmlNode* raiz, QStringList& erros);

}  // namespace xsdestrutura
