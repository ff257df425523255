#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// One IBS/CBS fiscal profile (`perfis_fiscais_ibscbs`): the CST, the classification code and
// the profile's own rates and reductions (percent: 0.9 means 0.9 %).
struct PerfilFiscalIbsCbsModel {
  // The rates of the 2026 transition; an own rate equal to one of them follows the reference
  // table of the day instead.
  static constexpr double kIbsPadrao = 0.1;
  static constexpr double kCbsPadrao = 0.9;

  QString id;
  std::optional<QString> empresaId;
  QString codigo;
  QString nome;
  QString descricao;
  QString aplicacao = QStringLiteral("AMBOS");  // MERCADORIA, SERVICO or AMBOS
  QString cstIbscbs = QStringLiteral("000");
  QString cclassTrib = QStringLiteral("000001");
  std::optional<double> aliquotaIbs;
  std::optional<double> aliquotaCbs;
  double percentualReducaoIbs = 0;
  double percentualReducaoCbs = 0;
  std::optional<QString> codigoCreditoPresumido;
  std::optional<QDate> vigenciaInicio;
  std::optional<QDate> vigenciaFim;
  bool ativo = true;
  bool padrao = false;
  QDateTime criadoEm;
  QDateTime atualizadoEm;

  // The required fields; a new v7 id and both timestamps now.
  static PerfilFiscalIbsCbsModel novo(const QString& codigo, const QString& nome, const QString& descricao,
                                      const QString& cstIbscbs, const QString& cclassTrib);
  // Missing text columns read as their defaults; a numeric column holding text fails.
  static PerfilFiscalIbsCbsModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;

  // The nominal rate: the own rate when it differs from the transition default, else the
  // reference rate given (the day's), else the default.
  static double nominal(std::optional<double> propria, std::optional<double> referencia, double padrao);
  double aliquotaNominalIbs(std::optional<double> referenciaIbs) const;
  double aliquotaNominalCbs(std::optional<double> referenciaCbs) const;
  // The nominal rate less the reduction; 0 from a reduction of 100 % up.
  static double efetiva(double nominal, double reducao);
  double aliquotaEfetivaIbs(std::optional<double> referenciaIbs) const;
  double aliquotaEfetivaCbs(std::optional<double> referenciaCbs) const;
  // "Alíquota Zero / Isenção (0%)", "Redução 60% (Efetivo: 0.40%)" or "Integral (0.10% IBS + 0.90% CBS)".
  QString resumoAmigavel(std::optional<double> referenciaIbs, std::optional<double> referenciaCbs) const;
};
