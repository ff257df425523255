#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

#include "models/pagamento_transacao_model.h"

// Reads shared by the payment settings and the card-machine register.
namespace PagamentoLeitura {
// 1/0 switch: a number is true when it is 1, a boolean as it is, absent is `padrao`;
// anything else fails the read naming the column.
bool chave(const QVariant& v, const char* coluna, const char* registro, bool padrao = true);
// "debito, pix,," -> DEBITO, PIX; empty or absent: `padrao`.
QStringList listaPalavras(const QVariant& v, const QStringList& padrao);
}  // namespace PagamentoLeitura

// One provider's settings for a company (`payment_integrations`), handed to every
// provider call. The four credentials are held here in plain text; the repository
// enciphers them at rest.
struct PagamentoIntegracaoModel {
  QString id;
  QString empresaId;
  PaymentProviderType provider = PaymentProviderType::MANUAL;
  bool ativo = true;
  QString ambiente = QStringLiteral("PRODUCAO");
  std::optional<QString> merchantCode;
  QString serviceRefererName = QStringLiteral("BALCORA");
  QString stoneApiKey;  // credential
  std::optional<QString> stoneAccountId;
  QString mpTipoIntegracao = QStringLiteral("OAUTH");
  std::optional<QString> mpStoreId;
  QString mpAccessToken;  // credential
  QString mpPublicKey;    // credential
  std::optional<QString> mpContaNome;
  QString infinitePayApiKey;  // credential
  std::optional<QString> infinitePayWalletId;
  std::optional<QString> infinitePayHandle;
  QString tefSolucao = QStringLiteral("SITEF");
  QString tefIpServidor = QStringLiteral("127.0.0.1");
  QString tefCodigoEmpresa = QStringLiteral("00000000");
  QString tefNumeroTerminal = QStringLiteral("SE000001");
  std::optional<QString> tefCnpjEstabelecimento;
  QString tefCaminhoRequisicao = QStringLiteral("C:\\PAYGO\\REQ");
  QString tefCaminhoResposta = QStringLiteral("C:\\PAYGO\\RESP");
  QString tefTipoComunicacao = QStringLiteral("ARQUIVO");
  std::optional<QString> tefParametrosAdicionais;
  bool mpPointAtivo = true;
  bool mpPixAtivo = true;
  QStringList formasHabilitadas = formasPadrao();
  QDateTime criadoEm = QDateTime::currentDateTime();
  std::optional<QDateTime> atualizadoEm;

  PagamentoIntegracaoModel(QString empresaId, PaymentProviderType provider);

  static QStringList formasPadrao();
  static PagamentoIntegracaoModel fromMap(const QVariantMap& map);
  QVariantMap toMap() const;

  // The columns whose values are enciphered at rest.
  static const QStringList& colunasCredenciais();
  QString credencial(const QString& coluna) const;
  void setCredencial(const QString& coluna, const QString& valor);

  // What the settings screens change; an absent field keeps its value (the empty text clears).
  struct Alteracoes {
    std::optional<QString> ambiente;
    std::optional<bool> ativo;
    std::optional<QString> empresaId;
    std::optional<QStringList> formasHabilitadas;
    std::optional<QString> infinitePayApiKey;
    std::optional<QString> merchantCode;
    std::optional<QString> mpAccessToken;
    std::optional<QString> mpContaNome;
    std::optional<bool> mpPixAtivo;
    std::optional<bool> mpPointAtivo;
    std::optional<QString> mpPublicKey;
    std::optional<QString> mpStoreId;
    std::optional<QString> serviceRefererName;
    std::optional<QString> stoneAccountId;
    std::optional<QString> stoneApiKey;
  };
  // atualizadoEm becomes now.
  PagamentoIntegracaoModel copyWith(const Alteracoes& a) const;

  bool suportaForma(const QString& forma) const;
  bool isPixAtivo() const;
  bool isPointAtivo() const;
};
