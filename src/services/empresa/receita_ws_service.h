#pragma once

#include <QString>
#include <QStringList>

// A company record of the public CNPJ registry. A null text means the reply had no value;
// cnpj, razaoSocial, nomeFantasia and atividadesSecundarias are never null.
struct ReceitaWsEmpresa {
  QString cnpj, razaoSocial, nomeFantasia, email, telefone, cep, logradouro, numero, complemento, bairro, cidade, uf,
      cnae;
  QString cnaeCodigo, cnaeDescricao, situacao, dataAbertura, naturezaJuridica;
  QStringList atividadesSecundarias;

  QString nomeExibicao() const { return nomeFantasia.isEmpty() ? razaoSocial : nomeFantasia; }
  // One of eight segment labels, from the activity and the legal nature.
  QString identificarSegmento() const;
};
using CnpjWsData = ReceitaWsEmpresa;

// Public CNPJ look-up: a primary registry service, then a fallback API when the first
// attempt fails in any way. Blocking: call from a worker thread.
class ReceitaWsService {
 public:
  // Settings that hold the services' base addresses.
  static inline const QString kChavePrimario = QStringLiteral("cnpj_ws_primario_url");
  static inline const QString kChaveFallback = QStringLiteral("cnpj_ws_fallback_url");
  static inline const QString kPrimarioPadrao = QStringLiteral("https://receitaws.com.br");
  static inline const QString kFallbackPadrao = QStringLiteral("https://brasilapi.com.br");

  struct Opcoes {
    QString primario;  // empty: the setting, else the default
    QString fallback;
    QString caFile;  // extra CA bundle (tests)
    int conexaoMs = 10000;
    int respostaMs = 30000;
  };

  static ReceitaWsService& instance();
  // Throws AppException: "CNPJ inválido. Informe os 14 dígitos numéricos." for a text
  // without 14 digits (no request sent); otherwise the fallback's error when both fail.
  ReceitaWsEmpresa consultarCnpj(const QString& cnpj);
  // Why a typed CNPJ cannot be looked up (the one CPF/CNPJ rule, 14 characters); empty when it can.
  static QString erroCnpjConsulta(const QString& cnpj);

  void setOpcoes(const Opcoes& opcoes) { opcoes_ = opcoes; }
  Opcoes opcoes() const { return opcoes_; }

  static QString formatarCep(const QString& cep);  // null stays null
  static QString formatarCnpj(const QString& cnpj);
  static QString userAgent();

 private:
  ReceitaWsService() = default;
  ReceitaWsEmpresa consultarReceitaWs(const QString& digitos, const QString& base) const;
  ReceitaWsEmpresa consultarBrasilApi(const QString& digitos, const QString& base) const;

  Opcoes opcoes_;
};
