#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// The vehicle's role; only traction counts as a traction vehicle.
enum class TipoVeiculoClassificacao { tracao, reboque, semirreboque, dolly, outro };

QString nomeClassificacao(TipoVeiculoClassificacao t);

// A road vehicle of the fleet register, row of `veiculos`.
struct VeiculoModel {
  QString id;  // empty: the repository gives a new one
  std::optional<QString> empresaId;
  std::optional<QString> transportadorId;
  QString placa;  // as typed; written normalised
  std::optional<QString> renavam;
  QString ufLicenciamento = QStringLiteral("SP");
  TipoVeiculoClassificacao tipoClassificacao = TipoVeiculoClassificacao::tracao;
  std::optional<QString> tipoRodado;
  std::optional<QString> tipoCarroceria;
  std::optional<qint64> tara;
  std::optional<qint64> capacidadeKg;
  std::optional<qint64> capacidadeM3;
  std::optional<QString> rntrc;
  std::optional<QString> proprietarioTipo;
  std::optional<QString> proprietarioCpfCnpj;
  std::optional<QString> proprietarioNome;
  std::optional<QString> proprietarioIe;
  std::optional<QString> proprietarioUf;
  std::optional<QString> proprietarioRntrc;
  bool ativo = true;
  std::optional<QString> observacao;
  QDateTime criadoEm = QDateTime::currentDateTime();
  QDateTime atualizadoEm = criadoEm;
  int version = 0;  // as read; 0: a row not read from the table

  static VeiculoModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;

  QString placaNormalizada() const;
  QString placaExibicao() const;
  QString tipoRodadoDescricao() const;
  QString tipoCarroceriaDescricao() const;
  bool isTracao() const { return tipoClassificacao == TipoVeiculoClassificacao::tracao; }

  // An old Brazilian plate (AAA9999) or a Mercosul plate (AAA9A99), separators ignored.
  static bool validarPlaca(const QString& texto);
  static QString formatarPlaca(const QString& texto);
};
