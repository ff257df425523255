#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// How one store reads the labels its price-computing scales print (one row of
// filial_etiqueta_balanca_config, unique per company and store).
struct EtiquetaBalancaConfigModel {
  QString id;
  QString empresaId = QStringLiteral("empresa-principal");
  QString filialId = QStringLiteral("filial-principal");
  bool ativo = false;
  int tamanhoCodigoProduto = 6;
  int casasDecimais = 2;
  QString tipoConteudo = QStringLiteral("PRECO");  // PRECO or PESO
  bool temDigitoVerificador = true;
  bool modoRetrocompativel = true;
  QString prefixo = QStringLiteral("2");
  QDateTime criadoEm;
  QDateTime atualizadoEm;
  std::optional<QString> atualizadoPor;

  // A stored row; missing or null columns take the row defaults.
  static EtiquetaBalancaConfigModel fromMap(const QVariantMap& row);
  // What a store without a row reads with: active, item code of 5 digits.
  static EtiquetaBalancaConfigModel padrao(const QString& empresaId, const QString& filialId);
  // The thirteen columns.
  QVariantMap toMap() const;
  static QStringList colunas();
  EtiquetaBalancaConfigModel copyWith(const QDateTime& atualizadoEm, const std::optional<QString>& atualizadoPor) const;

  // The trimmed prefix, "2" when blank.
  QString prefixoEfetivo() const;
  QString chaveCache() const { return empresaId + QLatin1Char('-') + filialId; }
};
