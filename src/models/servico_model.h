#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "core/utils/uuid_util.h"

// One service of the company's catalogue (`servicos`) with the fiscal parameters its NFS-e
// declaration needs. The table's author, deletion and sync columns are the repository's.
struct ServicoModel {
  QString id = UuidUtil::v7();
  QString empresaId;
  QString codigoInterno;
  QString descricao;
  std::optional<QString> descricaoCompleta;
  QString unidade = QStringLiteral("UN");
  qint64 valorPadraoCentavos = 0;
  std::optional<QString> listaServicoId;
  std::optional<QString> codigoListaServico;  // LC 116 sub-item, "01.01.01"
  std::optional<QString> codigoTributacaoNacional;
  std::optional<QString> codigoTributacaoMunicipal;
  std::optional<QString> nbsId;
  std::optional<QString> nbsCodigo;
  std::optional<QString> cclassTrib;
  std::optional<QString> indicadorOperacaoIbscbs;
  std::optional<QString> regraTributariaId;
  std::optional<QString> municipioIncidenciaIbge;
  std::optional<QString> municipioIncidenciaNome;
  int exigibilidadeIss = 1;                        // 1 to 6
  QString naturezaOperacao = QStringLiteral("1");  // "1" to "6"
  double aliquotaIss = 0.0;                        // percent
  bool issRetidoPadrao = false;
  bool ativo = true;
  int version = 1;  // as read: a save writes over this one only
  QDateTime criadoEm = QDateTime::currentDateTime();
  QDateTime atualizadoEm = QDateTime::currentDateTime();

  // Texts in their text form; a non-numeric number column fails with AppException; an
  // absent `ativo` reads as inactive; an unreadable time is the time of reading.
  static ServicoModel fromMap(const QVariantMap& row);
  // The 25 columns above.
  QVariantMap toMap() const;
};
