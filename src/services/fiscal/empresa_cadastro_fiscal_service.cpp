/*
 * Saves a company's fiscal settings form as one unit: company, certificate, settings record,
 * number series and global settings. The request passes through the access check, the form checks,
 * the certificate decision and the CNPJ comparison before a single database transaction does the
 * writing, so a refusal on those grounds comes before that transaction opens. The free functions
 * above the class clean typed text, build refusals and turn an installed certificate into a
 * record. Inside the transaction the company is settled first, because the certificate, settings
 * and series rows carry its id. Listeners are notified after the transaction has returned.
 */
#include "services/fiscal/empresa_cadastro_fiscal_service.h"

#include "services/fiscal/fiscal_config_avisos.h"

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "models/fiscal_sequencia_model.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/fiscal/criptografia_fiscal_service.h"
#include "services/fiscal/fiscal_config_service.h"

namespace {

// The whole trimmed text must be a number that fits an int: " 45 " gives 45, while "", "30s" or an
// overflowing value gives `padrao`. "0" is a number, so it is kept and not replaced by the
// default.
int inteiroOuCadastroFiscal(const QString& texto, int padrao) {
  bool ok = false;
  const int n = texto.trimmed().toInt(&ok);
  return ok ? n : padrao;
}

// Blank text counts as absent, so a field holding just spaces also takes the default.
QString textoOuPadraoCadastroFiscal(const QString& texto, const QString& padrao) {
  const QString t = texto.trimmed();
  return t.isEmpty() ? padrao : t;
}

// Used for fields the user may clear: blank becomes no value instead of an empty string, and no
// default is put back.
std::optional<QString> textoOuNadaCadastroFiscal(const QString& texto) {
  const QString t = texto.trimmed();
  return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// Fills the three fields a refusal needs; the company, settings and certificate of the result are
// left as constructed, so callers should read them on success only.
CadastroFiscalResultado recusaCadastroFiscal(CadastroFiscalResultado::Tipo tipo, const QString& titulo,
                                             const QString& mensagem) {
  CadastroFiscalResultado r;
  r.tipo = tipo;
  r.titulo = titulo;
  r.mensagem = mensagem;
  return r;
}

// Builds the record of a certificate that stays in the Windows store: no file content and no
// password are set here, unlike the A1 record built in salvar. A new id is generated on each call,
// so choosing the same certificate again yields a record with another id.
EmpresaCertificadoDigitalModel certificadoDoRepositorio(const CertificadoInstaladoWindows& c,
                                                        const QString& empresaId) {
  EmpresaCertificadoDigitalModel m;
  m.id = UuidUtil::v7();
  m.empresaId = empresaId;
  m.nomeArquivo = QStringLiteral("Certificado Instalado no Windows");
  m.tipoCertificado = QStringLiteral("INSTALADO");
  // The thumbprint identifies the certificate; without one, the serial number behind a prefix
  // takes its place, so serial 4F2A gives "INSTALADO_4F2A".
  m.certificadoHash = c.thumbprint.isEmpty() ? QStringLiteral("INSTALADO_") + c.numeroSerie : c.thumbprint;
  m.numeroSerie = c.numeroSerie;
  m.titular = c.titular;
  // A missing or empty CNPJ leaves the field unset, so it isn't recorded as an empty number.
  if (c.cnpj && !c.cnpj->isEmpty()) m.cnpjCertificado = DocumentNormalizer::normalizeCpfCnpj(*c.cnpj);
  m.autoridadeCertificadora = c.emissor;
  m.dataEmissao = c.validoDesde;
  m.dataValidade = c.validoAte;
  // The status is a snapshot taken at saving time. A certificate without an expiry date is
  // recorded as VALIDO, since there is no date to compare.
  m.status = c.validoAte && *c.validoAte < QDateTime::currentDateTime() ? QStringLiteral("EXPIRADO")
                                                                        : QStringLiteral("VALIDO");
  m.criadoEm = QDateTime::currentDateTime();
  m.atualizadoEm = m.criadoEm;
  return m;
}

// The test is made on the normalised number, the same form in which salvar fills in a missing
// CNPJ.
bool semCnpj(const EmpresaModel& e) { return DocumentNormalizer::normalizeCpfCnpj(e.cnpj).isEmpty(); }

}  // namespace

// With no dependencies given, db() and the certificate validation fall back to the process-wide
// instances.
EmpresaCadastroFiscalService::EmpresaCadastroFiscalService() = default;
EmpresaCadastroFiscalService::EmpresaCadastroFiscalService(Dependencias deps) : deps_(std::move(deps)) {}

// Resolved at each call, not kept from construction, so without an injected database the helper's
// current one is used.
std::shared_ptr<Database> EmpresaCadastroFiscalService::db() const {
  return deps_.database ? deps_.database : DatabaseHelper::instance().database();
}

// Accepts whole numbers from 1 to 889 after trimming: "1", "001" and "889" pass; "0", "890", "A1"
// and empty text fail.
bool EmpresaCadastroFiscalService::serieValida(const QString& serie) {
  bool ok = false;
  const int n = serie.trimmed().toInt(&ok);
  return ok && n >= 1 && n <= 889;
}

// The text is a function-local static, which keeps the returned reference valid after the call.
const QString& EmpresaCadastroFiscalService::textoSerieInvalida() {
  static const QString texto = QStringLiteral(
      "Para aplicativo do contribuinte, a SEFAZ exige série entre 1 e 889. Séries 890 a 999 são reservadas ao "
      "Fisco e causam Rejeição 244. Recomendamos utilizar série 1.");
  return texto;
}

// Expected problems come back as a result with a type, title and message for the screen. `p` is
// never changed: the company, certificate and settings it carries are copied before they are
// edited, and the saved versions are returned in the result.
CadastroFiscalResultado EmpresaCadastroFiscalService::salvar(const CadastroFiscalPedido& p) const {
  using Tipo = CadastroFiscalResultado::Tipo;
  // the tax regime, the series and the certificate: whoever manages the company, held over the whole save
  std::optional<GuardaDeAcesso::Resultado> ato;
  // The guard is stored in an optional declared before this block; a local variable here would be
  // destroyed at the closing brace, before the writes it has to cover.
  try {
    ato.emplace(GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar a configuração fiscal"), db()));
  } catch (const AppException& e) {
    return recusaCadastroFiscal(Tipo::erro, QStringLiteral("Acesso Negado"), e.mensagem());
  }
  // These flags come from the form's new values, not from the stored settings, so switching a
  // model on and giving its series are checked together.
  const bool emiteNfce = p.valores.emitirNfce;
  const bool emiteNfe = p.valores.emitirNfe;
  const QString serieNfce = p.serieNfce.trimmed();
  const QString serieNfe = p.serieNfe.trimmed();
  // the state decides which authority receives the notes
  if (EmpresaModel::codigoUfIbgeDe(p.uf).isEmpty())
    return recusaCadastroFiscal(Tipo::aviso, QStringLiteral("Estado (UF) Obrigatório"),
                                QStringLiteral("Escolha o estado (UF) da empresa: ele define a SEFAZ que autoriza "
                                               "as notas fiscais."));
  // The same trimmed, upper-case state goes to the settings, the company and the global settings,
  // which keeps the three in agreement.
  const QString uf = p.uf.trimmed().toUpper();
  // A code filled in on the form takes precedence; the one derived from the state is used when
  // that field is blank.
  const QString codigoUf =
      p.codigoUfIbge.trimmed().isEmpty() ? EmpresaModel::codigoUfIbgeDe(uf) : p.codigoUfIbge.trimmed();
  // A series is checked just for a model that will be issued; the field of a disabled model can't
  // block the save.
  if (emiteNfce && !serieValida(serieNfce))
    return recusaCadastroFiscal(Tipo::aviso, QStringLiteral("Série da NFC-e Inválida"), textoSerieInvalida());
  if (emiteNfe && !serieValida(serieNfe))
    return recusaCadastroFiscal(Tipo::aviso, QStringLiteral("Série da NF-e Inválida"), textoSerieInvalida());

  // The certificate is decided (and a file opened with its password) before anything is written.
  const QString senha = p.senha.trimmed();
  // Whether a new file came with the request separates replacing the certificate from changing the
  // password of the stored one.
  const bool temArquivo = p.arquivo.has_value();
  // One action is chosen here and drives the CNPJ check, the encryption and the write below. With
  // `nenhuma` the certificate in the request is carried on untouched.
  enum class AcaoCertificado { nenhuma, instalado, arquivo, novaSenha } acao = AcaoCertificado::nenhuma;
  std::optional<CertificadoInstaladoWindows> instalado;
  // Filled on the two paths that open a file with a password; for an installed certificate the
  // data comes from `instalado` instead.
  CertificadoParseResult validacao;
  // An injected validator replaces the real one when given; both the new file and the stored file
  // go through this same function.
  auto validar = deps_.validarCertificado ? deps_.validarCertificado : [](const QByteArray& b, const QString& s) {
    return CertificadoDigitalService::instance().validarEParsearCertificadoPfx(b, s);
  };
  // Tells a certificate the user picked from one taken by default: only the picked one may fill in
  // the company's missing CNPJ.
  bool cnpjDoInstalado = false;
  // With this origin the typed password and any file are ignored. An explicit choice wins;
  // otherwise the first certificate in the list is taken, but only while the company has none, so
  // saving other settings doesn't replace the current certificate.
  if (p.origemCertificado == QLatin1String("INSTALADO")) {
    if (p.instaladoSelecionado) {
      instalado = p.instaladoSelecionado;
      cnpjDoInstalado = true;
      acao = AcaoCertificado::instalado;
    } else if (!p.certificado && !p.instalados.isEmpty()) {
      instalado = p.instalados.first();
      acao = AcaoCertificado::instalado;
    }
  } else if (!temArquivo) {
    // A password with neither a new file nor a stored certificate has nothing to open, so the user
    // is told before any setting is saved.
    if (!senha.isEmpty() && !p.certificado) {
      return recusaCadastroFiscal(
          Tipo::aviso, QStringLiteral("Arquivo do Certificado Necessário"),
          QStringLiteral("Você digitou uma senha, mas ainda não selecionou o arquivo do certificado (.pfx ou .p12). "
                         "Clique no botão \"Selecionar Arquivo\" antes de salvar."));
    }
    // The new password is proved by opening the stored file with it; one that doesn't open it
    // never replaces the saved password. An installed certificate has no stored file to open, so a
    // password typed for it is ignored.
    if (!senha.isEmpty() && p.certificado && !p.certificado->isCertificadoInstalado()) {
      validacao = validar(p.certificado->certificadoBlob, senha);
      if (!validacao.sucesso) {
        return recusaCadastroFiscal(Tipo::erro, QStringLiteral("Senha Inválida"),
                                    validacao.mensagemErro.value_or(QStringLiteral(
                                        "A senha informada não confere com o arquivo de certificado já gravado no "
                                        "cofre.")));
      }
      acao = AcaoCertificado::novaSenha;
    }
  } else {
    if (senha.isEmpty()) {
      return recusaCadastroFiscal(
          Tipo::aviso, QStringLiteral("Senha do Certificado Obrigatória"),
          QStringLiteral("Informe a senha do certificado para validação e gravação segura no cofre do sistema."));
    }
    // Opening the file proves the password and also yields the holder, CNPJ, dates and hash that
    // the record takes below.
    validacao = validar(*p.arquivo, senha);
    if (!validacao.sucesso) {
      return recusaCadastroFiscal(Tipo::erro, QStringLiteral("Falha na Validação do Certificado"),
                                  validacao.mensagemErro.value_or(QStringLiteral("Certificado ou senha inválidos.")));
    }
    acao = AcaoCertificado::arquivo;
  }

  // A certificate signs for its own company only: one of another CNPJ base is refused here,
  // not by the authority after the DANFE was handed over. A company without a CNPJ yet takes
  // the certificate's.
  std::optional<QDateTime> validadeNova;
  // Only a certificate new to the company is compared; a password change keeps the same file and
  // skips this block.
  if (acao == AcaoCertificado::arquivo || acao == AcaoCertificado::instalado) {
    const std::optional<QString> cnpjCertificado = acao == AcaoCertificado::arquivo ? validacao.cnpj : instalado->cnpj;
    // Kept outside the block because the final message needs it. It stays empty when no
    // certificate was brought in, and then the expiry warning isn't shown.
    validadeNova = acao == AcaoCertificado::arquivo ? validacao.dataValidade : instalado->validoAte;
    std::optional<EmpresaModel> empresa = p.empresa;
    try {
      if (!empresa) empresa = EmpresaRepository(db()).getEmpresaPrincipal();
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[FISCAL_CONFIG] Empresa não lida para conferir o certificado: ") +
                QString::fromUtf8(e.what()));
    }
    const QString cnpjEmpresa = empresa ? empresa->cnpj : QString();
    const bool empresaSemCnpj = !empresa || semCnpj(*empresa);
    // For a company without a CNPJ the certificate's number is passed on both sides, so there is
    // no difference to refuse. Otherwise the company's own number is the one compared.
    if (const auto recusa = CertificadoDigitalService::recusaPorCnpj(
            cnpjCertificado, empresaSemCnpj ? cnpjCertificado.value_or(QString()) : cnpjEmpresa)) {
      return recusaCadastroFiscal(Tipo::erro, QStringLiteral("Certificado de Outra Empresa"), *recusa);
    }
  }

  try {
    // Encryption runs before the transaction opens, so a failure here reaches the handlers below
    // with no write begun. The pair holds the encrypted password first and its nonce second; they
    // must be stored together, as one is no use without the other.
    std::optional<std::pair<QByteArray, QByteArray>> senhaCifrada;
    if (acao == AcaoCertificado::arquivo || acao == AcaoCertificado::novaSenha)
      senhaCifrada = CriptografiaFiscalService::instance().cifrarSenha(senha);

    CadastroFiscalResultado r;
    // The writes below are given this same `tx`; one made outside it would not be undone with the
    // rest. An exception leaves the lambda for the handlers at the end, which return a new refusal
    // and drop the partly filled `r`.
    db()->transaction([&](DatabaseTransaction& tx) {
      FiscalConfigService& fiscal = FiscalConfigService::instance();
      const QDateTime agora = QDateTime::currentDateTime();
      // The company is looked for in order: the one in the request, the main one in the database,
      // then one synchronised from the general settings. It is read again here because the copy
      // used for the CNPJ check belongs to the earlier block.
      std::optional<EmpresaModel> empresa = p.empresa;
      if (!empresa) empresa = EmpresaRepository::getEmpresaPrincipal(tx);
      if (!empresa) {
        const EmpresaModel sincronizada = EmpresaRepository().sincronizarDeConfiguracoes(std::nullopt, &tx);
        // An empty id means the synchronisation produced no company, and the next step creates
        // one.
        if (!sincronizada.id.isEmpty()) empresa = sincronizada;
      }
      if (!empresa) {
        // Last resort for a new installation: a company with the default id, a placeholder name
        // and no CNPJ. It is saved at once because the rows written below refer to its id, and a
        // certificate brought in may then supply the CNPJ.
        EmpresaModel nova =
            EmpresaModel::criar(EmpresaRepository::kIdPadrao, QString(), QStringLiteral("Minha Empresa"), uf, codigoUf);
        nova.criadoEm = agora;
        nova.atualizadoEm = agora;
        fiscal.salvarEmpresa(nova, &tx);
        empresa = nova;
      }

      // certificate
      std::optional<EmpresaCertificadoDigitalModel> certificado = p.certificado;
      if (acao == AcaoCertificado::instalado) {
        // An existing CNPJ is never overwritten by the certificate's. A certificate taken by
        // default from the list doesn't fill the gap either.
        if (cnpjDoInstalado && instalado->cnpj && !instalado->cnpj->isEmpty() && semCnpj(*empresa)) {
          empresa->cnpj = DocumentNormalizer::normalizeCpfCnpj(*instalado->cnpj);
          fiscal.salvarEmpresa(*empresa, &tx);
        }
        certificado = certificadoDoRepositorio(*instalado, empresa->id);
        fiscal.salvarCertificadoDigital(*certificado, &tx);
        r.certificadoGravado = true;
      } else if (acao == AcaoCertificado::novaSenha) {
        // Works on a copy of the stored record, so the id, file, holder and dates stay as they
        // were and just the password, its nonce and the update time change.
        EmpresaCertificadoDigitalModel c = *p.certificado;
        c.senhaCriptografada = senhaCifrada->first;
        c.senhaNonce = senhaCifrada->second;
        c.atualizadoEm = agora;
        fiscal.salvarCertificadoDigital(c, &tx);
        certificado = c;
        r.certificadoGravado = true;
      } else if (acao == AcaoCertificado::arquivo) {
        // Unlike the installed case, no extra condition is needed: the user supplied this file and
        // its password.
        if (validacao.cnpj && !validacao.cnpj->isEmpty() && semCnpj(*empresa)) {
          empresa->cnpj = DocumentNormalizer::normalizeCpfCnpj(*validacao.cnpj);
          fiscal.salvarEmpresa(*empresa, &tx);
        }
        EmpresaCertificadoDigitalModel c;
        c.id = UuidUtil::v7();
        c.empresaId = empresa->id;
        // The file name is for display; a blank one gets a generic name and doesn't stop the save.
        c.nomeArquivo = p.arquivoNome.trimmed().isEmpty() ? QStringLiteral("certificado_a1.pfx") : p.arquivoNome;
        c.tipoCertificado = QStringLiteral("A1");
        c.certificadoBlob = *p.arquivo;
        c.certificadoHash = validacao.hashSha256;
        c.senhaCriptografada = senhaCifrada->first;
        c.senhaNonce = senhaCifrada->second;
        c.numeroSerie = validacao.numeroSerie;
        c.titular = validacao.titular;
        c.cnpjCertificado = validacao.cnpj;
        c.autoridadeCertificadora = validacao.autoridadeCertificadora;
        c.dataEmissao = validacao.dataEmissao;
        c.dataValidade = validacao.dataValidade;
        c.status = statusCertificadoTexto(validacao.status);
        c.criadoEm = agora;
        c.atualizadoEm = agora;
        fiscal.salvarCertificadoDigital(c, &tx);
        certificado = c;
        r.certificadoGravado = true;
      }

      // settings record
      EmpresaFiscalConfigModel c = p.configuracao ? *p.configuracao : EmpresaFiscalConfigModel::padrao(empresa->id, uf);
      // New settings start from the defaults and get their own id here. Existing settings start
      // from the copy in the request, keeping their id and any field not assigned below.
      if (!p.configuracao) {
        c.id = UuidUtil::v7();
        c.empresaId = empresa->id;
        c.ufEmpresa = uf;
        c.codigoUfIbge = codigoUf;
      }
      // Operational needs a certificate whose expiry date is known and still ahead; no
      // certificate, no date or a past date gives `configurada`. It uses the certificate as it
      // stands after the step above, so a new one counts immediately.
      const bool operacional =
          certificado && certificado->dataValidade && *certificado->dataValidade > QDateTime::currentDateTime();
      const EmpresaFiscalConfigModel& v = p.valores;
      // Copied field by field on purpose: assigning the whole of `v` would also replace the id,
      // the company id and the fields the form doesn't carry. A new form setting must be added to
      // this list or it won't be saved.
      c.ambiente = v.ambiente;
      c.ufEmpresa = uf;
      c.codigoUfIbge = codigoUf;
      c.tipoCertificado = v.tipoCertificado;
      c.emitirNfe = v.emitirNfe;
      c.emitirNfce = v.emitirNfce;
      c.emiteCte = v.emiteCte;
      c.emiteNfse = v.emiteNfse;
      c.nfseProvedor = v.nfseProvedor;
      c.incentivoFiscalNfse = v.incentivoFiscalNfse;
      c.enviarAutomatico = v.enviarAutomatico;
      c.imprimirDanfe = v.imprimirDanfe;
      c.enviarEmailXml = v.enviarEmailXml;
      c.modoOperacaoNfe = v.modoOperacaoNfe;
      c.modoOperacaoNfce = v.modoOperacaoNfce;
      c.layoutDanfeNfce = v.layoutDanfeNfce;
      c.usarContingenciaNfce = v.usarContingenciaNfce;
      c.acionarContingenciaSemInternet = v.acionarContingenciaSemInternet;
      c.acionarContingenciaSefazIndisponivel = v.acionarContingenciaSefazIndisponivel;
      c.enviarPendenciasAutomaticamente = v.enviarPendenciasAutomaticamente;
      c.reenviarAoReconectar = v.reenviarAoReconectar;
      c.imprimirContingencia = v.imprimirContingencia;
      c.perfilIbscbsPadraoProdutoId = v.perfilIbscbsPadraoProdutoId;
      c.perfilIbscbsPadraoServicoId = v.perfilIbscbsPadraoServicoId;
      // series are stored as their whole number: "01" is series "1"
      c.serieNfe = FiscalSequenciaModel::normalizarSerie(serieNfe);
      // Normalised even when the model is disabled, as the range check was skipped for it.
      c.serieNfce = FiscalSequenciaModel::normalizarSerie(serieNfce);
      c.serieDps = textoOuPadraoCadastroFiscal(p.serieDps, QStringLiteral("1"));
      c.finalidadePadraoNfe = textoOuPadraoCadastroFiscal(p.finalidadePadraoNfe, QStringLiteral("1"));
      c.indicadorPresencaPadraoNfe = textoOuPadraoCadastroFiscal(p.indicadorPresencaPadraoNfe, QStringLiteral("1"));
      c.versaoQrcodeNfce = textoOuPadraoCadastroFiscal(p.versaoQrcodeNfce, QStringLiteral("2.00"));
      // an emptied text is stored empty: the user cleared it
      c.cscNfce = textoOuNadaCadastroFiscal(p.cscNfce);
      c.cscIdToken = textoOuNadaCadastroFiscal(p.cscIdToken);
      c.impressoraDanfeNfe = textoOuNadaCadastroFiscal(p.impressoraDanfeNfe);
      c.impressoraDanfeNfce = textoOuNadaCadastroFiscal(p.impressoraDanfeNfce);
      c.informacoesComplementares = textoOuNadaCadastroFiscal(p.informacoesComplementares);
      c.mensagemPromocional = textoOuNadaCadastroFiscal(p.mensagemPromocional);
      // A nature chosen from the register gives both id and description. With just a typed name
      // the id is cleared, so the record can't point to one nature while naming another.
      c.naturezaOperacaoPadraoNfeId = p.natureza ? std::optional<QString>(p.natureza->id) : std::nullopt;
      c.naturezaOperacaoPadraoNfe =
          p.natureza ? p.natureza->descricao
                     : textoOuPadraoCadastroFiscal(p.naturezaNome, QStringLiteral("VENDA DE MERCADORIA"));
      // Typing errors in these numbers don't stop the save: a blank or non-numeric connection
      // timeout becomes 30, for example, while "45" is stored as 45.
      c.regimeEspecialTributacaoNfse = inteiroOuCadastroFiscal(p.regimeEspecialNfse, 0);
      c.timeoutConexao = inteiroOuCadastroFiscal(p.timeoutConexao, 30);
      c.timeoutResposta = inteiroOuCadastroFiscal(p.timeoutResposta, 60);
      c.tentativasFalha = inteiroOuCadastroFiscal(p.tentativasFalha, 3);
      c.intervaloRetentativaSegundos = inteiroOuCadastroFiscal(p.intervaloRetentativa, 30);
      c.limiteTentativas = inteiroOuCadastroFiscal(p.limiteTentativas, 10);
      c.statusIntegracao = operacional ? StatusIntegracaoFiscal::operacional : StatusIntegracaoFiscal::configurada;
      c.atualizadoEm = agora;
      fiscal.salvarConfiguracaoFiscal(c, &tx);

      // company state and tax regime
      empresa->uf = uf;
      // The company is saved again here because its state, code and tax regime come from the form;
      // the object also carries any CNPJ taken from the certificate above.
      empresa->codigoUfIbge = codigoUf;
      empresa->crt = p.crt;
      empresa->atualizadoEm = agora;
      fiscal.salvarEmpresa(*empresa, &tx);

      // company-level series rows
      const QString ambiente =
          c.ambiente == AmbienteFiscal::producao ? QStringLiteral("PRODUCAO") : QStringLiteral("HOMOLOGACAO");
      // Finds or creates the numbering row for the environment, company, model and series. An
      // existing combination is reused, so saving the form again doesn't ask for a second row.
      const auto garantirSerie = [&](const QString& modelo, const QString& serie) {
        FiscalSequenciaRepository::obterOuCriarSequencia(tx, ambiente, empresa->id, modelo, serie);
      };
      // Uses the normalised series from `c`, not the typed text: with "01" typed, the settings and
      // the numbering row both refer to "1". Model 65 is the NFC-e and 55 the NF-e; a disabled
      // model gets no row.
      if (c.emitirNfce) garantirSerie(QStringLiteral("65"), c.serieNfce);
      if (c.emitirNfe) garantirSerie(QStringLiteral("55"), c.serieNfe);

      // global settings: a failure here undoes the save and is reported
      ConfiguracaoRepository::setAll(
          tx, QVariantMap{{QStringLiteral("uf"), uf},
                          {QStringLiteral("codigo_uf_ibge"), codigoUf},
                          {QStringLiteral("fiscal_ambiente"),
                           c.ambiente == AmbienteFiscal::producao ? QStringLiteral("1") : QStringLiteral("2")}});
      // Filled after the last write, with the objects as they were saved, including a company
      // created or completed along the way.
      r.empresa = empresa;
      r.configuracao = c;
      r.certificado = certificado;
    });
    // Must stay after the transaction: a listener that reloads the settings earlier could still
    // read the old ones.
    FiscalConfigAvisos::notificar();
    r.tipo = Tipo::sucesso;
    r.titulo = QStringLiteral("Configurações Salvas com Sucesso!");
    r.mensagem = QStringLiteral(
        "Os parâmetros fiscais da SEFAZ e as configurações de segurança foram gravados com sucesso no banco de "
        "dados.");
    // kept, but it signs nothing: said as a warning, never as a plain success
    if (validadeNova && *validadeNova < QDateTime::currentDateTime()) {
      // The type remains `sucesso` because the data was saved; the title, message and `aviso` are
      // what change. A caller that looks at the type alone will miss the expired certificate.
      r.titulo = QStringLiteral("Configurações Salvas — Certificado Vencido");
      r.aviso = QStringLiteral(
                    "As configurações foram gravadas, mas o certificado digital venceu em %1. Nenhuma NFC-e ou NF-e "
                    "será emitida até que um certificado válido seja instalado nesta tela.")
                    .arg(validadeNova->toString(QStringLiteral("dd/MM/yyyy")));
      r.mensagem = *r.aviso;
    }
    return r;
  } catch (const AppException& e) {
    // Errors from encryption, the writes and the notification all arrive here or in the handler
    // below, are logged and become a result, so the screen has one kind of answer to deal with.
    Log::warn(QStringLiteral("[FISCAL_CONFIG] Falha ao salvar configurações fiscais: ") + e.mensagem());
    return recusaCadastroFiscal(Tipo::erro, QStringLiteral("Erro ao Salvar Configurações"),
                                QStringLiteral("Ocorreu um erro ao gravar no banco SQLite: ") + e.mensagem());
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[FISCAL_CONFIG] Falha ao salvar configurações fiscais: ") + QString::fromUtf8(e.what()));
    return recusaCadastroFiscal(
        Tipo::erro, QStringLiteral("Erro ao Salvar Configurações"),
        QStringLiteral("Ocorreu um erro ao gravar no banco SQLite: ") + QString::fromUtf8(e.what()));
  }
}
