/*
 * Turns the typed company form into one save request, then writes it. montar is pure assembly: it
 * checks the required fields and overlays the form on the records loaded with it, producing the
 * company row, the fiscal settings and the settings keys. salvar takes that request, corrects the
 * municipality code, writes everything in a single transaction and only then updates the label
 * cache, notifies and sends to the server. A local failure is thrown to the caller, while a failed
 * send is reported inside the result.
 */
#include "services/empresa/empresa_dados_service.h"

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "repositories/cidade_repository.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/fiscal/fiscal_config_avisos.h"
#include "services/fiscal/fiscal_config_service.h"
#include "services/hardware/balanca/etiqueta_balanca_service.h"

namespace {

// Whitespace-only text counts as absent: "  " gives nullopt and " Centro " gives "Centro". montar
// relies on this so that a cleared field erases the loaded value.
std::optional<QString> textoOuNadaEmpresaDados(const QString& texto) {
  const QString t = texto.trimmed();
  return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

}  // namespace

QString EmpresaDadosResultado::mensagem() const {
  if (envio.enviado) return QStringLiteral("Alterações da empresa e filiais salvas e sincronizadas com sucesso!");
  return QStringLiteral(
      "Alterações da empresa e filiais salvas neste computador. O envio ao servidor central ficou pendente.");
}

EmpresaDadosService::EmpresaDadosService() = default;

EmpresaDadosService::EmpresaDadosService(Dependencias deps) : deps_(std::move(deps)) {}

// Resolved at each call rather than in the constructor, so a service built without a database
// follows whichever one the helper currently returns.
std::shared_ptr<Database> EmpresaDadosService::db() const {
  return deps_.database ? deps_.database : DatabaseHelper::instance().database();
}

// With an unknown abbreviation and municipality "1501402" the result is "15"; a code of fewer than
// two digits gives an empty string.
QString EmpresaDadosService::codigoUfDoFormulario(const QString& uf, const QString& codigoMunicipio) {
  const QString doEstado = EmpresaModel::codigoUfIbgeDe(uf);
  if (!doEstado.isEmpty()) return doEstado;
  const QString municipio = DocumentNormalizer::normalizeDigits(codigoMunicipio);
  return municipio.size() >= 2 ? municipio.left(2) : QString();
}

EmpresaDadosPedido EmpresaDadosService::montar(const EmpresaDadosFormulario& f,
                                               const std::optional<EmpresaModel>& carregada,
                                               const std::optional<EmpresaFiscalConfigModel>& fiscalCarregada,
                                               const QString& cnpjConfiguracoes) {
  const QString razao = f.razaoSocial.trimmed();
  if (razao.isEmpty()) throw AppException(QStringLiteral("A Razão Social é obrigatória."));

  const QString id = carregada ? carregada->id : EmpresaRepository::kIdPadrao;
  // The document of a loaded company wins over everything, and the settings' one is used only when
  // no company was loaded. The typed one counts only if that source is empty, so editing the form
  // cannot replace a document already on record.
  QString cnpj = DocumentNormalizer::normalizeCpfCnpj(carregada ? carregada->cnpj : cnpjConfiguracoes);
  if (cnpj.isEmpty()) cnpj = DocumentNormalizer::normalizeCpfCnpj(f.cnpj);

  const QString uf = f.uf.trimmed().toUpper();
  // the state decides which authority receives the notes: asked for, never guessed
  if (EmpresaModel::codigoUfIbgeDe(uf).isEmpty())
    throw AppException(
        QStringLiteral("Escolha o estado (UF) da empresa: ele define a SEFAZ que autoriza as notas fiscais."));
  QString codigoUf = codigoUfDoFormulario(uf, f.codigoMunicipioIbge);
  if (codigoUf.isEmpty() && carregada) codigoUf = carregada->codigoUfIbge;

  // Starting from the loaded record keeps the fields this form does not cover. The assignments
  // below run in both cases, so a newly created model also receives the contact and address data.
  EmpresaModel e = carregada ? *carregada : EmpresaModel::criar(id, cnpj, razao, uf, codigoUf, f.regimeTributario);
  e.id = id;
  e.cnpj = cnpj;
  e.razaoSocial = razao;
  e.nomeFantasia = textoOuNadaEmpresaDados(f.nomeFantasia);
  e.inscricaoEstadual = textoOuNadaEmpresaDados(f.inscricaoEstadual);
  e.inscricaoMunicipal = textoOuNadaEmpresaDados(f.inscricaoMunicipal);
  e.cnae = textoOuNadaEmpresaDados(f.cnae);
  e.logradouro = textoOuNadaEmpresaDados(f.logradouro);
  e.numero = textoOuNadaEmpresaDados(f.numero);
  e.complemento = textoOuNadaEmpresaDados(f.complemento);
  e.bairro = textoOuNadaEmpresaDados(f.bairro);
  e.codigoMunicipioIbge = textoOuNadaEmpresaDados(f.codigoMunicipioIbge);
  e.email = textoOuNadaEmpresaDados(f.email);
  e.regimeTributario = f.regimeTributario;
  e.crt = f.crt;
  e.cep = DocumentNormalizer::normalizeDigits(f.cep);
  e.cidade = textoOuNadaEmpresaDados(f.cidade);
  e.uf = uf;
  e.codigoUfIbge = codigoUf;
  e.telefone = textoOuNadaEmpresaDados(f.telefone);
  const QString whatsapp = DocumentNormalizer::normalizeDigits(f.whatsapp);
  // Tested after the punctuation is gone, so a number typed without a single digit is stored as
  // absent.
  e.whatsapp = whatsapp.isEmpty() ? std::nullopt : std::optional<QString>(whatsapp);
  e.logoPath = f.logoPath.isEmpty() ? std::nullopt : std::optional<QString>(f.logoPath);
  e.atualizadoEm = QDateTime::currentDateTime();

  // the other screens' fields (series, contingency, printing, NFS-e) stay as loaded
  EmpresaFiscalConfigModel c = fiscalCarregada ? *fiscalCarregada : EmpresaFiscalConfigModel::padrao(id, uf);
  // Code, company id and state are set over the loaded settings too, so the fiscal row agrees with
  // the company row saved beside it.
  c.codigoUfIbge = codigoUf;
  c.empresaId = id;
  c.ufEmpresa = uf;
  c.ambiente = f.ambiente;
  c.tipoCertificado = QStringLiteral("A1");
  c.emitirNfe = f.nfe;
  c.emitirNfce = f.nfce;
  c.emiteNfse = f.nfse;
  c.emiteCte = f.cte;
  c.cscNfce = textoOuNadaEmpresaDados(f.csc);
  c.cscIdToken = textoOuNadaEmpresaDados(f.cscId);
  c.atualizadoEm = QDateTime::currentDateTime();

  // Absent values become empty strings instead of being left out of the map, so clearing a field
  // on the form also reaches its settings key.
  auto texto = [](const std::optional<QString>& v) { return v.value_or(QString()); };
  QVariantMap cfg;
  cfg.insert(QStringLiteral("razao_social"), e.razaoSocial);
  cfg.insert(QStringLiteral("nome_fantasia"), texto(e.nomeFantasia));
  cfg.insert(QStringLiteral("cnpj_cpf"), cnpj);
  cfg.insert(QStringLiteral("inscricao_estadual"), texto(e.inscricaoEstadual));
  cfg.insert(QStringLiteral("inscricao_municipal"), texto(e.inscricaoMunicipal));
  cfg.insert(QStringLiteral("cnae"), texto(e.cnae));
  cfg.insert(QStringLiteral("regime_tributario"), e.regimeTributario);
  cfg.insert(QStringLiteral("crt"), e.crt);
  cfg.insert(QStringLiteral("cep"), texto(e.cep));
  cfg.insert(QStringLiteral("logradouro"), texto(e.logradouro));
  cfg.insert(QStringLiteral("numero"), texto(e.numero));
  cfg.insert(QStringLiteral("complemento"), texto(e.complemento));
  cfg.insert(QStringLiteral("bairro"), texto(e.bairro));
  cfg.insert(QStringLiteral("cidade"), texto(e.cidade));
  cfg.insert(QStringLiteral("uf"), e.uf);
  cfg.insert(QStringLiteral("codigo_municipio_ibge"), texto(e.codigoMunicipioIbge));
  cfg.insert(QStringLiteral("telefone"), texto(e.telefone));
  cfg.insert(QStringLiteral("whatsapp"), texto(e.whatsapp));
  cfg.insert(QStringLiteral("email"), texto(e.email));
  cfg.insert(QStringLiteral("logo_path"), texto(e.logoPath));

  EmpresaDadosPedido p;
  p.empresa = e;
  p.fiscal = c;
  p.configuracoes = cfg;
  return p;
}

EmpresaDadosResultado EmpresaDadosService::salvar(const EmpresaDadosPedido& pedidoDaTela) {
  // Required before the city lookup and the first write. The returned object is kept in a local,
  // so it lives until salvar returns, through the transaction and the send.
  const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar os dados da empresa"), db());
  // the municipality's code is the one of the city and state saved, in the row and its settings copy
  EmpresaDadosPedido pedido = pedidoDaTela;
  pedido.empresa.codigoMunicipioIbge = CidadeRepository(db()).codigoIbgeDaCidade(
      pedido.empresa.cidade, pedido.empresa.uf, pedido.empresa.codigoMunicipioIbge);
  // montar already filled this key with the typed code; the insert replaces it.
  pedido.configuracoes.insert(QStringLiteral("codigo_municipio_ibge"),
                              pedido.empresa.codigoMunicipioIbge.value_or(QString()));
  EmpresaDadosResultado r;
  // Copied after the correction above, so the caller gets back the municipality code that was
  // written and not the one typed.
  r.empresa = pedido.empresa;
  r.fiscal = pedido.fiscal;
  r.configuracoes = pedido.configuracoes;
  EtiquetaBalancaService& etiquetas = deps_.etiquetas ? *deps_.etiquetas : EtiquetaBalancaService::instance();
  // Every writer receives this same transaction, so an exception from the last step, or from
  // gravarExtra, also discards the company row. A new write belonging to the save must go in here
  // and use tx.
  db()->transaction([&](DatabaseTransaction& tx) {
    EmpresaRepository::salvar(tx, pedido.empresa);
    if (deps_.gravarFiscal) {
      deps_.gravarFiscal(tx, pedido.fiscal);
    } else {
      FiscalConfigService::instance().salvarConfiguracaoFiscal(pedido.fiscal, &tx);
    }
    if (pedido.etiqueta)
      r.etiqueta = etiquetas.salvarConfiguracao(tx, *pedido.etiqueta, pedido.usuarioId, pedido.usuarioNome);
    if (pedido.gravarExtra) pedido.gravarExtra(tx);
    ConfiguracaoRepository::setAll(tx, pedido.configuracoes);
  });
  // the cache only learns what was committed
  if (r.etiqueta) etiquetas.lembrar(*r.etiqueta);
  // Runs after the commit and before the send, so the notice goes out even when the server cannot
  // be reached.
  FiscalConfigAvisos::notificar();
  const auto enviar = deps_.enviar ? deps_.enviar : [](const EmpresaModel& e, const QString& logo) {
    return SyncService::instance().sincronizarEmpresaComServidor(e, logo);
  };
  // The local data is already committed here, so letting a send error escape would make a finished
  // save look failed. It becomes enviado = false with its text, which mensagem() turns into the
  // pending notice. AppException is caught first to use its own message instead of what().
  try {
    r.envio = enviar(pedido.empresa, pedido.empresa.logoPath.value_or(QString()));
  } catch (const AppException& e) {
    r.envio = {false, e.mensagem()};
  } catch (const std::exception& e) {
    r.envio = {false, QString::fromUtf8(e.what())};
  }
  if (!r.envio.enviado)
    Log::info(QStringLiteral("[EMPRESA_TELA] Aviso ao sincronizar empresa com servidor: ") + r.envio.mensagem);
  return r;
}
