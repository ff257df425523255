#pragma once

#include <QList>
#include <QString>

// The reference rows shipped with the program: goods origins (Convênio S/Nº 1970), units of
// the NF-e portal, CFOP (Ajuste SINIEF 07/05), ICMS CST/CSOSN, PIS/COFINS CST (IN RFB
// 2.121/2022), CEST (Convênio ICMS 142/18) and the essential NCM codes of a small store.
namespace CatalogosFiscaisEmbutidos {

struct Codigo {
  QString codigo;
  QString descricao;
  QString extra;  // regime, tipo_operacao or nothing
};

struct Unidade {
  QString sigla;
  QString nome;
  int fracionavel;
};

struct Cest {
  QString codigo;
  QString ncmPadrao;
  QString segmento;
  QString descricao;
};

const QList<Codigo>& origens();
const QList<Unidade>& unidades();
const QList<Codigo>& cfops();  // extra: empty (type and territory follow from the first digit)
const QList<Codigo>& icms();   // extra: "SIMPLES" or "NORMAL"
const QList<Codigo>& pisCofins();  // extra: "SAIDA" or "ENTRADA"
const QList<Cest>& cests();
const QList<Codigo>& ncmsEssenciais();

}  // namespace CatalogosFiscaisEmbutidos
