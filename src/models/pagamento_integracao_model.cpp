/*
 * Loads, saves and copies the payment integration settings of a company, and answers which payment
 * methods they allow. A row is read over the member defaults, so an absent column keeps a usable
 * value, and toMap() writes the same columns back. The list of enabled methods links the two
 * halves: it is stored as comma-separated words, upper-cased on reading, and then searched by the
 * payment checks. Credentials can also be reached by column name, for code that handles them in a
 * loop.
 */
#include "models/pagamento_integracao_model.h"

#include "core/utils/date_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

namespace {
constexpr const char* kRegistroIntegracao = "integração de pagamento";
}

namespace PagamentoLeitura {
// An absent value gives the caller's default, and a boolean is taken as it is. A number is true
// only when it equals 1, so 2 reads as false. The column and record names are there for the error
// of the integer reader.
bool chave(const QVariant& v, const char* coluna, const char* registro, bool padrao) {
  if (!LeituraLinha::presente(v)) return padrao;
  if (v.metaType().id() == QMetaType::Bool) return v.toBool();
  return LeituraLinha::inteiro(v, coluna, registro).value_or(0) == 1;
}

// Words are trimmed, upper-cased and kept in order, and empty pieces are dropped: " debito,,Pix "
// gives DEBITO and PIX. Duplicates stay, which does no harm to the contains() checks.
QStringList listaPalavras(const QVariant& v, const QStringList& padrao) {
  const QString t = LeituraLinha::presente(v) ? v.toString() : QString();
  // The default applies only to an absent or blank text. A text of commas alone is not blank, so
  // it gives an empty list.
  if (t.trimmed().isEmpty()) return padrao;
  QStringList out;
  for (const QString& p : t.split(QLatin1Char(','))) {
    const QString w = p.trimmed().toUpper();
    if (!w.isEmpty()) out << w;
  }
  return out;
}
}  // namespace PagamentoLeitura

// Draws a new id and leaves the other members at their header defaults; fromMap() starts from here
// and then overwrites them.
PagamentoIntegracaoModel::PagamentoIntegracaoModel(QString empresa, PaymentProviderType p)
    : id(UuidUtil::v7()), empresaId(std::move(empresa)), provider(p) {}

// Used by fromMap() when the column is blank. The list has no voucher word, so with these defaults
// suportaForma("VALE") is false.
QStringList PagamentoIntegracaoModel::formasPadrao() {
  return {QStringLiteral("DEBITO"), QStringLiteral("CREDITO_VISTA"), QStringLiteral("CREDITO_PARCELADO"),
          QStringLiteral("PIX")};
}

// These names must stay in step with credencial() and setCredencial(). A new credential needs an
// entry in all three, and in fromMap() and toMap() to be stored.
const QStringList& PagamentoIntegracaoModel::colunasCredenciais() {
  static const QStringList c{QStringLiteral("stone_api_key"), QStringLiteral("mp_access_token"),
                             QStringLiteral("mp_public_key"), QStringLiteral("infinite_pay_api_key")};
  return c;
}

// An unknown column gives the same empty text as a credential that isn't set, so the caller can't
// tell the two apart.
QString PagamentoIntegracaoModel::credencial(const QString& coluna) const {
  if (coluna == QLatin1String("stone_api_key")) return stoneApiKey;
  if (coluna == QLatin1String("mp_access_token")) return mpAccessToken;
  if (coluna == QLatin1String("mp_public_key")) return mpPublicKey;
  if (coluna == QLatin1String("infinite_pay_api_key")) return infinitePayApiKey;
  return {};
}

// A name outside the list changes nothing and reports nothing.
void PagamentoIntegracaoModel::setCredencial(const QString& coluna, const QString& valor) {
  if (coluna == QLatin1String("stone_api_key")) stoneApiKey = valor;
  if (coluna == QLatin1String("mp_access_token")) mpAccessToken = valor;
  if (coluna == QLatin1String("mp_public_key")) mpPublicKey = valor;
  if (coluna == QLatin1String("infinite_pay_api_key")) infinitePayApiKey = valor;
}

PagamentoIntegracaoModel PagamentoIntegracaoModel::fromMap(const QVariantMap& m) {
  using namespace LeituraLinha;
  PagamentoIntegracaoModel r(texto(valor(m, "empresa_id")).value_or(QString()),
                             PaymentProviderTypeTexto::deTexto(valor(m, "provider")));
  // The constructor has already drawn an id; the stored one replaces it unless it is absent or
  // empty.
  if (auto id = texto(valor(m, "id")); id && !id->isEmpty()) r.id = *id;
  r.ativo = PagamentoLeitura::chave(valor(m, "ativo"), "ativo", kRegistroIntegracao);
  // The fallback is the value the member already has, so the defaults live in the header alone.
  // The same form is used for the TEF settings below.
  r.ambiente = texto(valor(m, "ambiente")).value_or(r.ambiente);
  r.merchantCode = texto(valor(m, "merchant_code"));
  r.serviceRefererName = texto(valor(m, "service_referer_name")).value_or(r.serviceRefererName);
  // Credentials are plain strings, not optionals: an absent column becomes an empty text, and
  // toMap() then writes an empty text instead of NULL.
  r.stoneApiKey = texto(valor(m, "stone_api_key")).value_or(QString());
  r.stoneAccountId = texto(valor(m, "stone_account_id"));
  r.mpTipoIntegracao = texto(valor(m, "mp_tipo_integracao")).value_or(r.mpTipoIntegracao);
  r.mpStoreId = texto(valor(m, "mp_store_id"));
  r.mpAccessToken = texto(valor(m, "mp_access_token")).value_or(QString());
  r.mpPublicKey = texto(valor(m, "mp_public_key")).value_or(QString());
  r.mpContaNome = texto(valor(m, "mp_conta_nome"));
  // Despite the column's name, the content is a comma-separated list, not JSON, matching the join
  // in toMap().
  r.formasHabilitadas = PagamentoLeitura::listaPalavras(valor(m, "formas_habilitadas_json"), formasPadrao());
  r.mpPointAtivo = PagamentoLeitura::chave(valor(m, "mp_point_ativo"), "mp_point_ativo", kRegistroIntegracao);
  r.mpPixAtivo = PagamentoLeitura::chave(valor(m, "mp_pix_ativo"), "mp_pix_ativo", kRegistroIntegracao);
  // An absent date leaves the member as constructed; a date that is present is converted to local
  // time.
  if (auto d = dataHora(valor(m, "criado_em"), "criado_em", kRegistroIntegracao)) r.criadoEm = d->toLocalTime();
  if (auto d = dataHora(valor(m, "atualizado_em"), "atualizado_em", kRegistroIntegracao))
    r.atualizadoEm = d->toLocalTime();
  r.infinitePayApiKey = texto(valor(m, "infinite_pay_api_key")).value_or(QString());
  r.infinitePayWalletId = texto(valor(m, "infinite_pay_wallet_id"));
  r.infinitePayHandle = texto(valor(m, "infinite_pay_handle"));
  r.tefSolucao = texto(valor(m, "tef_solucao")).value_or(r.tefSolucao);
  r.tefIpServidor = texto(valor(m, "tef_ip_servidor")).value_or(r.tefIpServidor);
  r.tefCodigoEmpresa = texto(valor(m, "tef_codigo_empresa")).value_or(r.tefCodigoEmpresa);
  r.tefNumeroTerminal = texto(valor(m, "tef_numero_terminal")).value_or(r.tefNumeroTerminal);
  r.tefCnpjEstabelecimento = texto(valor(m, "tef_cnpj_estabelecimento"));
  r.tefCaminhoRequisicao = texto(valor(m, "tef_caminho_requisicao")).value_or(r.tefCaminhoRequisicao);
  r.tefCaminhoResposta = texto(valor(m, "tef_caminho_resposta")).value_or(r.tefCaminhoResposta);
  r.tefTipoComunicacao = texto(valor(m, "tef_tipo_comunicacao")).value_or(r.tefTipoComunicacao);
  r.tefParametrosAdicionais = texto(valor(m, "tef_parametros_adicionais"));
  return r;
}

QVariantMap PagamentoIntegracaoModel::toMap() const {
  using LeituraLinha::ouNulo;
  // Works on a copy because the method is const: the row gets the normalised CNPJ while the model
  // keeps the text as typed. A blank value skips the normaliser and is stored as it is.
  std::optional<QString> cnpj = tefCnpjEstabelecimento;
  if (cnpj && !cnpj->trimmed().isEmpty()) cnpj = DocumentNormalizer::normalizeCnpj(*cnpj);
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("provider"), PaymentProviderTypeTexto::nome(provider)},
          {QStringLiteral("ativo"), ativo ? 1 : 0},
          {QStringLiteral("ambiente"), ambiente},
          {QStringLiteral("merchant_code"), ouNulo(merchantCode)},
          {QStringLiteral("service_referer_name"), serviceRefererName},
          {QStringLiteral("stone_api_key"), stoneApiKey},
          {QStringLiteral("stone_account_id"), ouNulo(stoneAccountId)},
          {QStringLiteral("mp_tipo_integracao"), mpTipoIntegracao},
          {QStringLiteral("mp_store_id"), ouNulo(mpStoreId)},
          {QStringLiteral("mp_access_token"), mpAccessToken},
          {QStringLiteral("mp_public_key"), mpPublicKey},
          {QStringLiteral("mp_conta_nome"), ouNulo(mpContaNome)},
          {QStringLiteral("formas_habilitadas_json"), formasHabilitadas.join(QLatin1Char(','))},
          {QStringLiteral("mp_point_ativo"), mpPointAtivo ? 1 : 0},
          {QStringLiteral("mp_pix_ativo"), mpPixAtivo ? 1 : 0},
          {QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm)},
          {QStringLiteral("atualizado_em"), ouNulo(atualizadoEm)},
          {QStringLiteral("infinite_pay_api_key"), infinitePayApiKey},
          {QStringLiteral("infinite_pay_wallet_id"), ouNulo(infinitePayWalletId)},
          {QStringLiteral("infinite_pay_handle"), ouNulo(infinitePayHandle)},
          {QStringLiteral("tef_solucao"), tefSolucao},
          {QStringLiteral("tef_ip_servidor"), tefIpServidor},
          {QStringLiteral("tef_codigo_empresa"), tefCodigoEmpresa},
          {QStringLiteral("tef_numero_terminal"), tefNumeroTerminal},
          {QStringLiteral("tef_cnpj_estabelecimento"), ouNulo(cnpj)},
          {QStringLiteral("tef_caminho_requisicao"), tefCaminhoRequisicao},
          {QStringLiteral("tef_caminho_resposta"), tefCaminhoResposta},
          {QStringLiteral("tef_tipo_comunicacao"), tefTipoComunicacao},
          {QStringLiteral("tef_parametros_adicionais"), ouNulo(tefParametrosAdicionais)}};
}

// A change that isn't given keeps the current value. The id, provider, creation time and TEF
// settings have no entry here, so the copy always carries them over.
PagamentoIntegracaoModel PagamentoIntegracaoModel::copyWith(const Alteracoes& a) const {
  PagamentoIntegracaoModel c = *this;
  if (a.ambiente) c.ambiente = *a.ambiente;
  if (a.ativo) c.ativo = *a.ativo;
  if (a.empresaId) c.empresaId = *a.empresaId;
  if (a.formasHabilitadas) c.formasHabilitadas = *a.formasHabilitadas;
  if (a.infinitePayApiKey) c.infinitePayApiKey = *a.infinitePayApiKey;
  if (a.merchantCode) c.merchantCode = *a.merchantCode;
  if (a.mpAccessToken) c.mpAccessToken = *a.mpAccessToken;
  if (a.mpContaNome) c.mpContaNome = *a.mpContaNome;
  if (a.mpPixAtivo) c.mpPixAtivo = *a.mpPixAtivo;
  if (a.mpPointAtivo) c.mpPointAtivo = *a.mpPointAtivo;
  if (a.mpPublicKey) c.mpPublicKey = *a.mpPublicKey;
  if (a.mpStoreId) c.mpStoreId = *a.mpStoreId;
  if (a.serviceRefererName) c.serviceRefererName = *a.serviceRefererName;
  if (a.stoneAccountId) c.stoneAccountId = *a.stoneAccountId;
  if (a.stoneApiKey) c.stoneApiKey = *a.stoneApiKey;
  // Refreshed even when no change was given, so a plain copy also gets a new update time.
  c.atualizadoEm = QDateTime::currentDateTime();
  return c;
}

// The settings name what the integration takes (DEBITO, CREDITO_VISTA, VOUCHER...); a sale asks with
// its payment method's type (CARTAO_CREDITO, VALE...). A charge goes in one instalment: credit is "à vista".
bool PagamentoIntegracaoModel::suportaForma(const QString& forma) const {
  // The request is trimmed and upper-cased, but the enabled words are compared as they stand.
  // fromMap() upper-cases them; a list handed in through copyWith() must already be in upper case.
  const QString f = forma.trimmed().toUpper();
  // A direct match comes first and is the only way for words without aliases below, such as PIX or
  // CREDITO_PARCELADO.
  if (formasHabilitadas.contains(f)) return true;
  // Tells whether one word is among the given names.
  auto algum = [](const QString& t, std::initializer_list<const char*> nomes) {
    for (const char* n : nomes)
      if (t == QLatin1String(n)) return true;
    return false;
  };
  // Tells whether at least one enabled word is among the given names; an empty settings list gives
  // false.
  auto habilitada = [this, &algum](std::initializer_list<const char*> nomes) {
    for (const QString& h : formasHabilitadas)
      if (algum(h, nomes)) return true;
    return false;
  };
  // For example, "cartao_debito" becomes CARTAO_DEBITO, which the default list lacks; the alias
  // then looks for DEBITO, finds it and gives true.
  if (algum(f, {"CARTAO_DEBITO", "DEBITO", "DEBIT_CARD", "DEBIT"})) return habilitada({"DEBITO"});
  // CREDITO_PARCELADO is left out of the accepted words: with only that one enabled, a sale asking
  // for CARTAO_CREDITO gets false.
  if (algum(f, {"CARTAO_CREDITO", "CREDITO", "CREDIT_CARD", "CREDIT"})) return habilitada({"CREDITO", "CREDITO_VISTA"});
  // The sale side knows more names than the settings side: VALE_REFEICAO is accepted when VOUCHER
  // is enabled, but an enabled VALE_REFEICAO serves only a request with that same word.
  if (algum(f, {"VALE", "VOUCHER", "VALE_ALIMENTACAO", "VALE_REFEICAO", "ALIMENTACAO", "REFEICAO"}))
    return habilitada({"VOUCHER", "VALE", "ALIMENTACAO"});
  // Other methods are refused unless the settings list them by the same word.
  return false;
}

// Mercado Pago has its own Pix switch, needed on top of the general one; for other providers ativo
// alone decides. In both cases PIX must also be among the enabled methods, so turning on the
// switch isn't enough.
bool PagamentoIntegracaoModel::isPixAtivo() const {
  const bool ligado = provider == PaymentProviderType::MERCADO_PAGO ? ativo && mpPixAtivo : ativo;
  return ligado && formasHabilitadas.contains(QStringLiteral("PIX"));
}

// Follows the same provider rule with the Point switch, but doesn't look at the enabled methods.
// For a provider other than Mercado Pago this is simply ativo, so a caller must still ask
// suportaForma() about the method itself.
bool PagamentoIntegracaoModel::isPointAtivo() const {
  return provider == PaymentProviderType::MERCADO_PAGO ? ativo && mpPointAtivo : ativo;
}
