#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// The kind of a warehouse; descriptive only.
enum class TipoArmazem { PRINCIPAL, DEPOSITO, AREA_VENDA, AVARIA, DEVOLUCAO, OUTRO };

// One warehouse of a store (`armazens`). Times are local, without a zone designator.
struct ArmazemModel {
  QString id;  // a new UUID v7 when built empty
  QString empresaId;
  QString filialId;
  QString codigo;
  QString nome;
  TipoArmazem tipo = TipoArmazem::PRINCIPAL;
  bool isPadrao = false;
  bool ativo = true;
  std::optional<QString> descricao;
  QDateTime criadoEm = QDateTime::currentDateTime();
  std::optional<QDateTime> atualizadoEm;
  std::optional<QDateTime> deletadoEm;

  ArmazemModel();

  static QString nomeTipo(TipoArmazem tipo);
  // Upper-cased name; anything else is OUTRO.
  static TipoArmazem tipoDoTexto(const QString& texto);

  // A local row or a server row (English keys).
  static ArmazemModel fromMap(const QVariantMap& m);
  // The twelve columns: code trimmed and upper case, name and description trimmed.
  QVariantMap toMap() const;
};

// The warehouses' own time text: local, with milliseconds, without a zone designator.
QString armazemHoraLocal(const QDateTime& quando);
