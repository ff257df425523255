/*
 * Declares a company's fiscal settings with the enums for environment and integration status, plus
 * the functions that turn those enums into stored text and back. A model comes either from padrao,
 * which relies on the initial values below, or from fromMap, which applies its own defaults to
 * each column; toMap produces the row for both. The contingency queries depend only on the two
 * operation mode texts.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

enum class AmbienteFiscal { producao, homologacao };
enum class StatusIntegracaoFiscal {
  naoConfigurada,
  configurada,
  certificadoAusente,
  certificadoExpirado,
  erroConfiguracao,
  operacional
};

// "1", "PRODUCAO" and "PROD" (any case) are production; anything else, or nothing, the test environment.
AmbienteFiscal ambienteFiscalFromString(const std::optional<QString>& texto);
QString ambienteFiscalTexto(AmbienteFiscal a);
// Ignores case and surrounding spaces; null or an unknown text gives naoConfigurada.
StatusIntegracaoFiscal statusIntegracaoFiscalFromString(const std::optional<QString>& texto);
QString statusIntegracaoFiscalTexto(StatusIntegracaoFiscal s);

// One company's fiscal settings: one row of `empresa_fiscal_config` per company.
struct EmpresaFiscalConfigModel {
  // Empty in a plainly constructed model; padrao and fromMap both fill it in.
  QString id;
  QString empresaId;
  // Starts in the test environment, so production has to be chosen explicitly.
  AmbienteFiscal ambiente = AmbienteFiscal::homologacao;
  QString ufEmpresa = QStringLiteral("SP");
  // Must agree with ufEmpresa; nothing in the struct updates one when the other changes.
  QString codigoUfIbge = QStringLiteral("35");
  // From here to permiteNaoRealizada the flags start true, but fromMap reads a null column as
  // false.
  bool distribuicaoDfeAtiva = true;
  bool manifestoHabilitado = true;
  bool permiteCiencia = true;
  bool permiteConfirmacao = true;
  bool permiteDesconhecimento = true;
  bool permiteNaoRealizada = true;
  StatusIntegracaoFiscal statusIntegracao = StatusIntegracaoFiscal::naoConfigurada;
  QString tipoCertificado = QStringLiteral("A1");
  bool emitirNfe = true;
  bool emitirNfce = true;
  bool emiteCte = false;
  bool emiteNfse = false;
  QString serieDps = QStringLiteral("1");
  int proximoNumeroDps = 1;
  QString nfseProvedor = QStringLiteral("PADRAO_NACIONAL");
  int regimeEspecialTributacaoNfse = 0;
  bool incentivoFiscalNfse = false;
  bool enviarAutomatico = true;
  bool imprimirDanfe = true;
  bool enviarEmailXml = false;
  int timeoutConexao = 30;
  int timeoutResposta = 60;
  int tentativasFalha = 3;
  QString serieNfe = QStringLiteral("1");
  QString serieNfce = QStringLiteral("1");
  // Empty means not set and is stored as null, which differs from an empty string.
  std::optional<QString> cscNfce;
  std::optional<QString> cscIdToken;
  QString versaoQrcodeNfce = QStringLiteral("2.00");
  std::optional<QString> naturezaOperacaoPadraoNfeId;
  QString naturezaOperacaoPadraoNfe = QStringLiteral("VENDA DE MERCADORIA");
  std::optional<QString> naturezaOperacaoPadraoNfceId;
  QString finalidadePadraoNfe = QStringLiteral("1");
  QString indicadorPresencaPadraoNfe = QStringLiteral("1");
  std::optional<QString> impressoraDanfeNfe;
  std::optional<QString> impressoraDanfeNfce;
  QString layoutDanfeNfce = QStringLiteral("PADRAO_80MM");
  QString modoOperacaoNfe = QStringLiteral("NORMAL");
  QString modoOperacaoNfce = QStringLiteral("NORMAL");
  bool usarContingenciaNfce = true;
  bool acionarContingenciaSemInternet = true;
  bool acionarContingenciaSefazIndisponivel = true;
  bool enviarPendenciasAutomaticamente = true;
  bool reenviarAoReconectar = true;
  int intervaloRetentativaSegundos = 60;
  int limiteTentativas = 5;
  bool imprimirContingencia = true;
  std::optional<QString> informacoesComplementares;
  std::optional<QString> mensagemPromocional;
  std::optional<QString> perfilIbscbsPadraoProdutoId;
  std::optional<QString> perfilIbscbsPadraoServicoId;
  // Taken when the object is constructed; toMap does not refresh either date, so whoever changes
  // the settings must set atualizadoEm.
  QDateTime criadoEm = QDateTime::currentDateTime();
  QDateTime atualizadoEm = QDateTime::currentDateTime();

  // Defaults for a company in a state; the state code comes from the state itself
  // (empty for an abbreviation outside the IBGE table).
  static EmpresaFiscalConfigModel padrao(const QString& empresaId, const QString& uf);
  // Flags and integers must be numbers: other values raise AppException.
  static EmpresaFiscalConfigModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;

  // Upper-cases again because the field is public and may be set in any case after loading. It
  // looks at the mode alone, not at usarContingenciaNfce.
  bool isContingenciaNfce() const { return modoOperacaoNfce.toUpper() == QStringLiteral("CONTINGENCIA"); }
  bool isContingenciaNfe() const { return modoOperacaoNfe.toUpper() == QStringLiteral("CONTINGENCIA"); }
};
