// Preparation of a fiscal document from a sale, and its rebuild: the recipient, the number
// and key, the nature, the items with their taxes, the payments and the validation.
#include <QHash>
#include <QSet>
#include <QSysInfo>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/fiscal_audit_service.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/utils/log.h"
#include "models/cliente_model.h"
#include "models/computador_model.h"
#include "models/empresa_certificado_digital_model.h"
#include "models/forma_pagamento_model.h"
#include "models/natureza_operacao_model.h"
#include "models/pagamento_transacao_model.h"
#include "models/produto_model.h"
#include "models/venda_model.h"
#include "repositories/certificado_digital_repository.h"
#include "repositories/cidade_repository.h"
#include "repositories/cliente_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/fiscal_documento_repository.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "repositories/forma_pagamento_repository.h"
#include "repositories/natureza_operacao_repository.h"
#include "repositories/pagamento_transacao_repository.h"
#include "repositories/produto_repository.h"
#include "repositories/venda_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/fiscal/ato_fiscal.h"
#include "services/fiscal/fiscal_chave_acesso_helper.h"
#include "services/fiscal/fiscal_document_service.h"
#include "services/fiscal/fiscal_emissao_memoria.h"
#include "services/fiscal/fiscal_itens_venda_service.h"
#include "services/fiscal/fiscal_payment_resolver.h"
#include "services/fiscal/fiscal_payment_validator.h"
#include "services/fiscal/fiscal_validation_service.h"
#include "services/fiscal/sefaz_endpoint_resolver.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/terminal/terminal_service.h"
#include "services/vendas/vendas_repositorio.h"

namespace {

// Treats blank text as absent and trims the rest: " SP " gives "SP", while "   " gives nothing.
// The fallback chains in montarPreparo depend on this to move past empty fields.
std::optional<QString> fpPresente(const std::optional<QString>& t) {
  if (!t) return std::nullopt;
  const QString s = t->trimmed();
  if (s.isEmpty()) return std::nullopt;
  return s;
}

// Matches the whole name, ignoring case and outer spaces. "Consumidor Final" matches, but a longer
// name that merely contains it does not.
bool fpNomeGenerico(const QString& nome) {
  const QString u = nome.trimmed().toUpper();
  return u == QLatin1String("CONSUMIDOR FINAL") || u == QLatin1String("CONSUMIDOR NAO IDENTIFICADO") ||
         u == QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO") || u == QLatin1String("CLIENTE PADRAO") ||
         u == QStringLiteral("CLIENTE PADRÃO");
}

// Narrower than fpNomeGenerico: only this one text counts. It decides whose address is used,
// whereas the other decides whether a name is printed.
bool fpConsumidorFinal(const std::optional<QString>& t) {
  return t && t->trimmed().toUpper() == QLatin1String("CONSUMIDOR FINAL");
}

// The IBGE code of a state from the table of the 27 units; empty when unknown.
QString fpCodigoUf(const QString& uf) { return EmpresaModel::codigoUfIbgeDe(uf.trimmed().toUpper()); }

// Falls back from the registered terminal name to the COMPUTERNAME variable, then to the host name
// reported by Qt. A terminal whose name is blank counts as unnamed.
QString fpNomeTerminal(const std::optional<ComputadorModel>& terminal) {
  if (terminal && !terminal->nome.trimmed().isEmpty()) return terminal->nome;
  const QString env = qEnvironmentVariable("COMPUTERNAME");
  if (!env.isEmpty()) return env;
  return QSysInfo::machineHostName();
}

// Accepts 1 to 889 and writes the number without leading zeros: " 007 " gives "7". Text that is no
// number, or values such as 0 and 890, give "1". The result goes into both the number sequence and
// the access key, so it has to be in one form.
QString fpSerie(const QString& texto) {
  bool ok = false;
  const qint64 n = texto.trimmed().toLongLong(&ok);
  if (!ok || n < 1 || n > 889) return QStringLiteral("1");
  return QString::number(n);
}

// A machine whose terminal cannot be determined may still issue. The failure becomes an empty
// value, and users of the result fall back on company settings or the host name.
std::optional<ComputadorModel> fpTerminalAtual() {
  try {
    return TerminalService::instance().computadorAtual();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

// What every preparation and rebuild computes before a number is involved.
struct FiscalDocumentService::Preparo {
  EmpresaModel empresa;
  EmpresaFiscalConfigModel config;
  // Optional because montarPreparo does not stop when there is none: the value is handed to the
  // validation, which receives it as it is.
  std::optional<EmpresaCertificadoDigitalModel> certificado;
  std::optional<ComputadorModel> terminal;
  FiscalDocumentoModel documento;  // without number and key
  // Read from the setting of the model being issued. It drives the emission type, the first status
  // and the contingency reason, and later the time of entry into contingency.
  bool contingencia = false;
};

// Common part of preparing and rebuilding. It fills everything that does not depend on a number,
// and neither reserves a number nor saves the document. Missing company, nature or payment form,
// or payments that fail validation, raise AppException, so callers must run it before spending a
// number. naturezaDocumentoId is given only by a rebuild.
FiscalDocumentService::Preparo FiscalDocumentService::montarPreparo(
    const std::optional<QString>& argCpfCnpj, const std::optional<QString>& argIndicadorIe,
    const std::optional<QString>& argNome, const std::optional<QString>& argUf, const QString& modelo,
    const VendaModel& venda, const OpcoesPreparacaoDocumento& o, const std::optional<QString>& naturezaDocumentoId) {
  auto db = DatabaseHelper::instance().database();
  Preparo p;
  // 1. company, settings, certificate
  const auto empresa = _obterEmpresaParaEmissao(venda.filialId);
  if (!empresa)
    throw AppException(QStringLiteral(
        "Nenhuma empresa cadastrada no sistema. Cadastre a empresa antes de emitir documentos fiscais."));
  p.empresa = *empresa;
  const EmpresaModel& e = p.empresa;
  p.config = configuracaoDaEmissao(db, e.id);
  p.terminal = fpTerminalAtual();
  // the certificate checked is the one that will sign and transmit
  p.certificado = certificadoDaEmissao(e.id, p.terminal ? std::optional<QString>(p.terminal->id) : std::nullopt);

  // 2-3. customer
  const std::optional<QString> clienteId = fpPresente(o.clienteId) ? o.clienteId : venda.clienteId;
  std::optional<ClienteModel> cliente;
  const ClienteRepository clientes(db, SyncOutboxPort::padrao());
  // A failed read of the customer is only logged: the document can still be made from the
  // arguments and from the name and CPF/CNPJ held in the sale.
  if (clienteId && !clienteId->isEmpty()) {
    try {
      cliente = clientes.getClienteById(*clienteId);
    } catch (const std::exception& ex) {
      Log::warn(QStringLiteral("[FISCAL] Erro ao buscar cliente %1: %2").arg(*clienteId, QString::fromUtf8(ex.what())));
    }
  }
  // Any one of the four signs is enough, including a sale or an argument that merely carries the
  // text "Consumidor Final" beside a registered customer. From here on the flag governs state,
  // address and municipality.
  const bool consumidorFinal = (cliente && cliente->isPadrao) || (cliente && fpConsumidorFinal(cliente->nome)) ||
                               fpConsumidorFinal(venda.clienteNome) || fpConsumidorFinal(argNome);

  // A reference into the result, so the assignments below fill p itself.
  FiscalDocumentoModel& d = p.documento;
  d.empresaId = e.id;
  d.modelo = modelo;

  // 4. recipient identity
  {
    // An argument that is present wins even when blank. An empty string therefore leaves the
    // document without CPF/CNPJ and does not fall back on the customer or the sale.
    std::optional<QString> fonte;
    if (argCpfCnpj)
      fonte = argCpfCnpj;
    else if (cliente && cliente->cpfCnpj)
      fonte = cliente->cpfCnpj;
    else
      fonte = venda.clienteCpfCnpj;
    if (fonte) {
      // an alphanumeric CNPJ keeps its letters: only separators go
      QString limpo;
      for (const QChar c : *fonte)
        if (c.isLetterOrNumber() && c.unicode() < 128) limpo.append(c.toUpper());
      // any other length is kept too, so that the validation refuses it instead of dropping it
      if (!limpo.isEmpty()) d.destinatarioCpfCnpj = limpo;
    }
  }
  // Order of sources: argument, customer, sale. The registered name of the default customer is
  // skipped, so that a name typed on the sale is used instead.
  std::optional<QString> nome = fpPresente(argNome);
  if (!nome && cliente && !cliente->isPadrao) nome = fpPresente(cliente->nome);
  if (!nome) nome = fpPresente(venda.clienteNome);
  // A generic or missing name becomes "Consumidor Final" on a model 55 and no name at all on a
  // model 65.
  if (!nome || fpNomeGenerico(*nome))
    d.destinatarioNome =
        modelo == QLatin1String("55") ? std::optional<QString>(QStringLiteral("Consumidor Final")) : std::nullopt;
  else
    d.destinatarioNome = nome;

  // The customer's state is used only when the recipient is not the final consumer; otherwise the
  // company's own state applies. The value must be settled before the items are built, as their
  // assembly takes it, and it also steers the municipality check below.
  if (auto uf = fpPresente(argUf))
    d.destinatarioUf = uf->toUpper();
  else if (cliente && !consumidorFinal && fpPresente(cliente->estadoSigla))
    d.destinatarioUf = cliente->estadoSigla->trimmed().toUpper();
  else
    d.destinatarioUf = e.uf;

  // With a customer on file, the customer's indicator is used as it stands. The fixed "9" applies
  // only when there is neither an argument nor a customer.
  if (auto ie = fpPresente(argIndicadorIe))
    d.destinatarioIndicadorIe = ie;
  else if (cliente)
    d.destinatarioIndicadorIe = cliente->indicadorIe.trimmed();
  else
    d.destinatarioIndicadorIe = QStringLiteral("9");

  // 5. address and contacts
  const bool clienteProprio = cliente && !consumidorFinal;
  // the NF-e requires an address, the NFC-e does not: a consumer who gave none gets none, never
  // the shop's own
  const bool semEnderecoDoConsumidor = consumidorFinal && modelo != QLatin1String("55");
  auto doCliente = [&](const std::optional<QString>& v) { return cliente ? fpPresente(v) : std::nullopt; };
  // Chooses one address field. A given argument comes first; then a final consumer gets nothing on
  // an NFC-e and the company's value on an NF-e; other recipients get the customer's own. An NF-e
  // to "Consumidor Final" with no street given thus carries the company's street.
  auto escolher = [&](const std::optional<QString>& arg, const std::optional<QString>& daEmpresa,
                      const std::optional<QString>& doClienteV) -> std::optional<QString> {
    if (auto a = fpPresente(arg)) return a;
    if (semEnderecoDoConsumidor) return std::nullopt;
    if (consumidorFinal) return daEmpresa;
    return doCliente(doClienteV);
  };
  d.destinatarioLogradouro =
      escolher(o.destinatarioLogradouro, e.logradouro, cliente ? cliente->logradouro : std::nullopt);
  d.destinatarioNumero = escolher(o.destinatarioNumero, e.numero, cliente ? cliente->numero : std::nullopt);
  // Applied whatever the model or recipient, so the number field never stays empty.
  if (!d.destinatarioNumero) d.destinatarioNumero = QStringLiteral("S/N");
  d.destinatarioComplemento = semEnderecoDoConsumidor ? std::nullopt
                              : consumidorFinal       ? e.complemento
                                                      : doCliente(cliente ? cliente->complemento : std::nullopt);
  d.destinatarioBairro = escolher(o.destinatarioBairro, e.bairro, cliente ? cliente->bairro : std::nullopt);
  // Unlike the street, the city of a registered customer who has none on file falls back on the
  // company's. Only the final consumer of an NFC-e is left without a city.
  if (auto m = fpPresente(o.destinatarioMunicipio))
    d.destinatarioMunicipio = m;
  else if (clienteProprio && fpPresente(cliente->cidadeNome))
    d.destinatarioMunicipio = cliente->cidadeNome->trimmed();
  else if (!semEnderecoDoConsumidor)
    d.destinatarioMunicipio = e.cidade.value_or(QString());
  // When the customer has a city on file, only the customer's code is considered, and it stays
  // empty if missing. Taking the company's code there would pair one city's name with another's
  // number; the repair step below looks the code up instead.
  if (auto c = fpPresente(o.destinatarioCodigoMunicipio))
    d.destinatarioCodigoMunicipio = c;
  else if (clienteProprio && fpPresente(cliente->cidadeNome))
    d.destinatarioCodigoMunicipio = fpPresente(cliente->codigoMunicipioIbge);
  else if (!semEnderecoDoConsumidor)
    d.destinatarioCodigoMunicipio = e.codigoMunicipioIbge;
  // CEP, telephone, e-mail and IE come from the argument or the customer alone. Unlike the street
  // and city, they never fall back on the company.
  d.destinatarioCep =
      fpPresente(o.destinatarioCep) ? fpPresente(o.destinatarioCep) : doCliente(cliente ? cliente->cep : std::nullopt);
  if (auto t = fpPresente(o.destinatarioTelefone))
    d.destinatarioTelefone = t;
  else if (cliente)
    d.destinatarioTelefone =
        fpPresente(cliente->celular) ? fpPresente(cliente->celular) : fpPresente(cliente->telefone);
  d.destinatarioEmail = fpPresente(o.destinatarioEmail) ? fpPresente(o.destinatarioEmail)
                                                        : doCliente(cliente ? cliente->email : std::nullopt);
  d.destinatarioIe =
      fpPresente(o.destinatarioIe) ? fpPresente(o.destinatarioIe) : doCliente(cliente ? cliente->rgIe : std::nullopt);

  // 5.1 municipality code repair
  {
    const QString cidade = d.destinatarioMunicipio.value_or(QString());
    const QString uf = d.destinatarioUf.value_or(QString());
    const QString codigoUf = fpCodigoUf(uf);
    const QString codigo = d.destinatarioCodigoMunicipio.value_or(QString());
    // A code is looked up when it is missing, is not 7 characters long, or does not begin with the
    // state's two digits. For SP, whose code is 35, the code 3304557 starts with 33 and is
    // replaced if the city is found. An unknown state skips the prefix test, and without a city
    // name there is nothing to search by.
    if (!cidade.isEmpty() && (!d.destinatarioCodigoMunicipio || codigo.size() != 7 ||
                              (!codigoUf.isEmpty() && !codigo.startsWith(codigoUf)))) {
      // The repair is best effort. If the city is not found or the search fails, the document
      // keeps the code it had and goes on.
      try {
        const auto achada = CidadeRepository(db).encontrarPorNomeEUf(cidade, uf);
        if (achada && achada->codigoIbge) {
          d.destinatarioCodigoMunicipio = QString::number(*achada->codigoIbge);
          Log::info(QStringLiteral("[FISCAL] Código IBGE do destinatário resolvido automaticamente para %1/%2: %3")
                        .arg(cidade, uf, *d.destinatarioCodigoMunicipio));
        }
      } catch (const std::exception& ex) {
        Log::warn(QStringLiteral("[FISCAL] Erro ao auto-resolver código IBGE para %1/%2: %3")
                      .arg(cidade, uf, QString::fromUtf8(ex.what())));
      }
    }
  }

  // 6.1 series
  QString serieTexto;
  // An NFC-e takes the terminal's own series when one is set, so tills can number apart. An NF-e
  // uses the company's series on every terminal.
  if (modelo == QLatin1String("65"))
    serieTexto = p.terminal && fpPresente(p.terminal->serieNfce) ? *p.terminal->serieNfce : p.config.serieNfce;
  else
    serieTexto = p.config.serieNfe;
  d.serie = fpSerie(serieTexto);

  // 7. emission type
  p.contingencia = modelo == QLatin1String("65") ? p.config.isContingenciaNfce() : p.config.isContingenciaNfe();
  // Type 1 is normal emission. In contingency a model 65 gets 9, and a model 55 gets 7 or 6
  // according to the SVC serving the issuer's state, not the recipient's. The type must be final
  // before the key is made, since the key contains it.
  d.tipoEmissao = QStringLiteral("1");
  if (p.contingencia) {
    if (modelo == QLatin1String("65"))
      d.tipoEmissao = QStringLiteral("9");
    else
      d.tipoEmissao = SefazEndpointResolver::tipoContingenciaSvcParaUf(e.uf) == TipoEmissaoNfe::svcRs
                          ? QStringLiteral("7")
                          : QStringLiteral("6");
  }

  // 9. nature
  const NaturezaOperacaoRepository naturezas(db);
  // Tries the nature of the document being rebuilt, then the sale's, then the company's default
  // for the model, then the general default. An id that no longer finds a record counts as not
  // given, and the search moves on.
  std::optional<NaturezaOperacaoModel> natureza;
  if (naturezaDocumentoId && !naturezaDocumentoId->isEmpty()) natureza = naturezas.obterPorId(*naturezaDocumentoId);
  if (!natureza && venda.naturezaOperacaoId && !venda.naturezaOperacaoId->isEmpty())
    natureza = naturezas.obterPorId(*venda.naturezaOperacaoId);
  if (!natureza) {
    const auto padraoId =
        modelo == QLatin1String("55") ? p.config.naturezaOperacaoPadraoNfeId : p.config.naturezaOperacaoPadraoNfceId;
    if (padraoId && !padraoId->isEmpty()) natureza = naturezas.obterPorId(*padraoId);
  }
  if (!natureza) natureza = modelo == QLatin1String("65") ? naturezas.obterPadraoNfce() : naturezas.obterPadraoVenda();
  // _reconstruirDocumentoDaVenda recognises this failure by the opening words of its message, so
  // the text and that test must change together.
  if (!natureza)
    throw AppException(
        QStringLiteral("Nenhuma Natureza da Operação ativa foi encontrada no cadastro fiscal. Cadastre ou selecione "
                       "a Natureza da Operação antes de emitir."));
  // The id is stored only if a record with it can be read again; otherwise the link stays empty.
  // The description is copied either way, so the document still states its nature.
  d.naturezaOperacaoId =
      naturezas.obterPorId(natureza->id) ? std::optional<QString>(natureza->id) : std::optional<QString>();
  d.naturezaOperacao = natureza->descricao;

  // 10. items and totals
  // the products of all lines read together: one statement per line was most of a large note's reads
  QStringList idsProdutos;
  for (const VendaItemModel& i : venda.itens) idsProdutos << i.produtoId;
  const ProdutoRepository produtos(db, SyncOutboxPort::padrao());
  const QHash<QString, ProdutoModel> lidos = produtos.getByIds(idsProdutos);
  // not among the ids read back: asked alone, as the engine compares ids (MariaDB ignores case)
  const auto produtoPorId = [&lidos, &produtos](const QString& id) -> std::optional<ProdutoModel> {
    const auto it = lidos.constFind(id);
    if (it == lidos.cend()) return produtos.getById(id);
    return *it;
  };
  // Runs after the recipient's state and the nature are settled, because both are inputs. The
  // products arrive through the look-up function above and not from the sale's lines.
  const ItensETotaisFiscais itens =
      FiscalItensVendaService::instance().montar(venda, e, modelo, *natureza, d.destinatarioUf, produtoPorId);
  d.itens = itens.itens;
  // The predominant CFOP is that of the first item; nothing is counted or weighed. With no items
  // the field is left alone.
  d.cfopPredominante = itens.itens.isEmpty() ? d.cfopPredominante : itens.itens.first().cfop;
  d.valorProdutosCentavos = itens.valorProdutosCentavos;
  d.valorDescontoCentavos = itens.valorDescontoCentavos;
  d.valorOutrosCentavos = itens.valorOutrosCentavos;
  d.valorIcmsCentavos = itens.valorIcmsCentavos;
  d.valorPisCentavos = itens.valorPisCentavos;
  d.valorCofinsCentavos = itens.valorCofinsCentavos;
  d.valorIbsCentavos = itens.valorIbsCentavos;
  d.valorCbsCentavos = itens.valorCbsCentavos;
  d.informacoesComplementares = itens.informacoesComplementares;
  // Total and change come from the sale, not from adding up the items. The payment validation
  // below is given the same two amounts.
  d.valorTotalCentavos = venda.totalCentavos;
  d.valorTrocoCentavos = venda.trocoCentavos;

  // 11. payments
  const FormaPagamentoRepository formas(db, SyncOutboxPort::padrao());
  // A copy, because the amounts are adjusted and a payment may be added, while the sale given
  // stays as it is.
  QList<VendaPagamentoModel> pagamentos = venda.pagamentos;
  QHash<QString, PagamentoTransacaoModel> transacoes;
  if (!pagamentos.isEmpty()) {
    const PagamentoTransacaoRepository repoTransacoes(db);
    for (const VendaPagamentoModel& pg : pagamentos) {
      if (!pg.paymentTransactionId || pg.paymentTransactionId->isEmpty()) continue;
      // Transactions are keyed by their own id. A payment whose transaction is not found goes on
      // without an entry here.
      if (const auto t = repoTransacoes.getById(*pg.paymentTransactionId)) transacoes.insert(t->id, *t);
    }
  } else {
    // A sale without payment lines gets a single one built for it. The form is sought by the
    // sale's id, then by matching the sale's text against a name or type, then as DINHEIRO, then
    // as the first active form. With none active and none found by id, the document is refused.
    std::optional<FormaPagamentoModel> forma;
    if (venda.formaPagamentoId && !venda.formaPagamentoId->isEmpty()) forma = formas.getById(*venda.formaPagamentoId);
    const QList<FormaPagamentoModel> ativas = formas.getAll(true);
    if (!forma && !venda.formaPagamento.trimmed().isEmpty()) {
      const QString alvo = venda.formaPagamento.toLower();
      for (const FormaPagamentoModel& f : ativas)
        if (f.nome.toLower() == alvo || f.tipo.toLower() == alvo) {
          forma = f;
          break;
        }
    }
    if (!forma)
      for (const FormaPagamentoModel& f : ativas)
        if (f.tipo == QLatin1String("DINHEIRO")) {
          forma = f;
          break;
        }
    if (!forma && !ativas.isEmpty()) forma = ativas.first();
    if (!forma)
      throw AppException(QStringLiteral(
          "A venda não possui forma de pagamento selecionada e não há formas de pagamento cadastradas no sistema."));
    VendaPagamentoModel pg;
    pg.vendaId = venda.id;
    pg.formaPagamentoId = forma->id;
    pg.formaPagamentoNome = forma->nome;
    // The amount applied goes here, not the amount tendered, because the loop further down adds
    // the change to it. With a total of 5000 and change of 1000, this holds 5000 and becomes 6000,
    // while valorRecebidoCentavos is 6000 from the start. Writing 6000 here would count the change
    // twice.
    pg.valorCentavos = venda.totalCentavos;
    pg.valorRecebidoCentavos = venda.totalCentavos + venda.trocoCentavos;
    pg.trocoCentavos = venda.trocoCentavos;
    pg.tipoIntegracao = QStringLiteral("2");
    pagamentos << pg;
  }
  // The counter records a payment as the amount applied and its change; the payment group
  // carries the amount tendered (vPag) and the change apart (vTroco).
  for (VendaPagamentoModel& pg : pagamentos)
    if (pg.trocoCentavos > 0) pg.valorCentavos += pg.trocoCentavos;
  // only the forms the payments name: the whole list was the largest read of a small note
  QList<FormaPagamentoModel> usadas;
  QSet<QString> lidas;
  for (const VendaPagamentoModel& pg : pagamentos) {
    // Each form is read once, however many payments use it. The id is noted before the read, so a
    // form that does not exist is not asked for again. Payments without a form id pass through to
    // the resolver unchanged.
    if (!pg.formaPagamentoId || lidas.contains(*pg.formaPagamentoId)) continue;
    lidas.insert(*pg.formaPagamentoId);
    if (auto f = formas.getById(*pg.formaPagamentoId)) usadas << *f;
  }
  d.pagamentos = FiscalPaymentResolver::instance().resolverPagamentos(FiscalPaymentResolver::formasPorId(usadas),
                                                                      pagamentos, transacoes);
  // Checked on the resolved payments, against the sale's total and change. A failure raises here,
  // before the caller has reserved a number.
  const FiscalPaymentValidationResult validacaoPagamentos =
      FiscalPaymentValidator::instance().validar(d.pagamentos, venda.totalCentavos, venda.trocoCentavos);
  if (!validacaoPagamentos.valido)
    throw AppException(QStringLiteral("Validação fiscal de pagamentos falhou:\n") +
                       validacaoPagamentos.mensagemConsolidada());

  // 12. the rest of the document
  // the document names the sale only when its row is stored (its lines are not needed here)
  const bool vendaGravada =
      !venda.id.isEmpty() &&
      !db->rawQuery(QStringLiteral("SELECT 1 FROM vendas WHERE id = ? LIMIT 1"), {venda.id}).isEmpty();
  // For a sale with no stored row the link stays empty. prepararDocumentoFiscalDaVenda then also
  // skips its search for another document of the same sale.
  d.vendaId = vendaGravada ? std::optional<QString>(venda.id) : std::nullopt;
  d.ambiente =
      p.config.ambiente == AmbienteFiscal::producao ? QStringLiteral("PRODUCAO") : QStringLiteral("HOMOLOGACAO");
  // A document prepared in contingency starts in that status and not as a draft. A rebuild later
  // puts the document's own status back.
  d.statusFiscal = p.contingencia ? StatusDocumentoFiscal::contingencia : StatusDocumentoFiscal::rascunho;
  if (p.contingencia)
    d.motivoContingencia = modelo == QLatin1String("65") ? QStringLiteral("Operação em contingência offline NFC-e")
                                                         : QStringLiteral("Operação em contingência SVC NF-e");
  // If the first read of the customer failed and was only logged, it is tried once more here. This
  // second read is outside any try, so an error now stops the preparation instead of leaving the
  // document without its customer.
  if (cliente)
    d.clienteId = cliente->id;
  else if (clienteId && !clienteId->isEmpty())
    if (const auto segundo = clientes.getClienteById(*clienteId)) d.clienteId = segundo->id;
  d.modFrete = fpPresente(o.modFrete).value_or(QStringLiteral("9"));
  d.transpCnpjCpf = o.transpCnpjCpf;
  d.transpRazaoSocial = o.transpRazaoSocial;
  d.transpIe = o.transpIe;
  d.transpEndereco = o.transpEndereco;
  d.transpMunicipio = o.transpMunicipio;
  d.transpUf = o.transpUf;
  d.transpPlaca = o.transpPlaca;
  d.transpUfVeiculo = o.transpUfVeiculo;
  d.transpRntrc = o.transpRntrc;
  d.transpQtdVolumes = o.transpQtdVolumes;
  d.transpEspecie = o.transpEspecie;
  d.transpMarca = o.transpMarca;
  d.transpNumeracao = o.transpNumeracao;
  d.transpPesoLiquido = o.transpPesoLiquido;
  d.transpPesoBruto = o.transpPesoBruto;
  // From here to the intermediary indicator the values come straight from the options. A rebuild
  // passes none of them and copies the document's own afterwards, so a field added to this group
  // needs a matching line there.
  d.isDerivado = o.isDerivado;
  d.documentoOrigemId = o.documentoOrigemId;
  d.tipoOrigem = o.tipoOrigem;
  d.afetaEstoque = o.afetaEstoque;
  d.afetaFinanceiro = o.afetaFinanceiro;
  d.afetaTotaisFiscais = o.afetaTotaisFiscais;
  d.chaveReferenciada = o.chaveReferenciada;
  d.idempotencyKey = o.idempotencyKey;
  d.informacoesFisco = o.informacoesFisco;
  d.informacoesContribuinte = o.informacoesContribuinte;
  d.indicadorPresenca = o.indicadorPresenca;
  d.consumidorFinal = o.consumidorFinal;
  d.indicadorIntermediador = o.indicadorIntermediador;
  d.terminalId = p.terminal ? std::optional<QString>(p.terminal->id) : std::nullopt;
  d.terminalNome = fpNomeTerminal(p.terminal);
  const AuditContext contexto = AuditContext::current();
  // The user recorded on the sale comes before the one in the current audit context. Id and name
  // fall back separately.
  d.usuarioId = venda.usuarioId ? venda.usuarioId : contexto.usuarioId();
  d.usuarioNome =
      venda.usuarioNome
          ? venda.usuarioNome
          : (contexto.usuarioNome().isEmpty() ? std::nullopt : std::optional<QString>(contexto.usuarioNome()));
  return p;
}

// Creates and stores a new document for a sale. The order matters: compute, try the key, validate,
// check the right to issue, and only then open the transaction that looks for a rival document,
// takes the number, makes the real key and saves. A failure in the earlier steps costs no number.
FiscalDocumentoModel FiscalDocumentService::prepararDocumentoFiscalDaVenda(
    const std::optional<QString>& destinatarioCpfCnpj, const std::optional<QString>& destinatarioIndicadorIe,
    const std::optional<QString>& destinatarioNome, const std::optional<QString>& destinatarioUf, const QString& modelo,
    const VendaModel& venda, const OpcoesPreparacaoDocumento& opcoes) {
  auto db = DatabaseHelper::instance().database();
  Preparo p = montarPreparo(destinatarioCpfCnpj, destinatarioIndicadorIe, destinatarioNome, destinatarioUf, modelo,
                            venda, opcoes, std::nullopt);
  FiscalDocumentoModel& d = p.documento;
  const EmpresaModel& e = p.empresa;
  // One instant for the issue time and the key. The key is tried once before a number is
  // taken, so a company whose key cannot be built leaves no number behind.
  d.dataEmissao = QDateTime::currentDateTime();
  // Uses the instant of issue, so that the two times in the document cannot differ.
  if (p.contingencia) d.dataEntradaContingencia = d.dataEmissao;
  // The returned key is discarded and 1 merely fills the place of the number. Only an exception
  // matters, and the other arguments are those the real call uses later.
  FiscalChaveAcessoHelper::gerarChaveAcesso(e.cnpj, e.codigoUfIbge, d.dataEmissao, modelo, 1, d.serie, d.tipoEmissao);

  // Validated before the number is reserved: a document refused here takes no number.
  const FiscalValidationResult validacao =
      FiscalValidationService::instance().validarDocumento(p.certificado, d, e, p.config);
  // The document examined has no number or key yet. A refusal is written to the audit trail first
  // and then raised with the error list under a fixed prefix.
  if (!validacao.valido) {
    FiscalAuditOptions o;
    o.entidadeTipo = QStringLiteral("fiscal_documento");
    o.entidadeId = d.id;
    FiscalAuditService::instance().registrar(
        QStringLiteral("DOCUMENTO_FISCAL"),
        QStringLiteral("Inconformidades na validação do documento da venda nº %1: %2")
            .arg(venda.numeroVenda, validacao.mensagemConsolidada()),
        e.id, QStringLiteral("VALIDACAO_PRE_SEFAZ"), QStringLiteral("ERRO_VALIDACAO"), o);
    throw AppException(QString::fromUtf8(kPrefixoErrosValidacao) + QLatin1Char('\n') +
                       validacao.erros.join(QLatin1Char('\n')));
  }

  FiscalSequenciaRepository sequencias(db);
  // the number is spent by whoever emits: the emission's own right (the counter's sale holds the NFC-e's)
  const auto emissao =
      AtoFiscal::exigir(AtoFiscal::direitoDeEmissao(modelo), QStringLiteral("emitir notas fiscais"), db);
  // The reservation is recorded under the terminal's branch, or the sale's when the terminal has
  // none. If both are empty, the branch is passed as absent further down.
  const QString filialReserva =
      p.terminal && !p.terminal->filialId.isEmpty() ? p.terminal->filialId : venda.filialId.value_or(QString());
  FiscalDocumentoRepository documentos({db, &SyncOutboxPort::padrao(), nullptr});
  // One document per sale, model and kind, decided with the sale's row held from the look-up to the
  // save: a terminal that prepared the same sale meanwhile has its document stored first, and this
  // one takes no number and sends nothing.
  return db->transaction([&](DatabaseTransaction& tx) {
    if (d.vendaId) {
      // Changes no value: it is there to take the write lock. A second terminal on the same sale
      // waits at this statement until the first commits, and its SELECT then finds the stored
      // document. Without the lock both could find nothing and each take a number.
      tx.rawUpdate(QStringLiteral("UPDATE vendas SET atualizado_em = atualizado_em WHERE id = ?"), {*d.vendaId});
      // The derived mark is part of the search, so a sale may hold its NFC-e, its own NF-e and a
      // derived NF-e side by side, but not two of the same kind.
      const DbRows outro = tx.rawQuery(QStringLiteral("SELECT numero FROM fiscal_documento WHERE venda_id = ? AND "
                                                      "modelo = ? AND is_derivado = ? LIMIT 1"),
                                       {*d.vendaId, modelo, d.isDerivado ? 1 : 0});
      // Raised before the reservation below. The exception carries its own code, so callers can
      // tell this case from other failures without reading the text.
      if (!outro.isEmpty())
        throw AppException(
            QStringLiteral("A %1 nº %2 desta venda foi gerada por outro terminal e está em emissão. Aguarde e "
                           "consulte a situação da venda antes de emitir de novo.")
                .arg(modelo == QLatin1String("65") ? QStringLiteral("NFC-e") : QStringLiteral("NF-e"))
                .arg(outro.first().value(QStringLiteral("numero")).toLongLong()),
            QString::fromLatin1(kCodigoDocumentoDeOutroTerminal));
    }
    // 6.2 the number: a reservation this sale already holds without a document (a run cut
    // short before its save) is taken again, so one sale never holds two numbers.
    const std::optional<qint64> pendente =
        venda.id.isEmpty() ? std::nullopt
                           : sequencias.reservaPendenteDaVenda(e.id, d.ambiente, modelo, d.serie, venda.id);
    // If an earlier run reserved 120 for this sale and stopped before saving, 120 is used again
    // and the sequence does not move to 121. The match includes environment, model and series, so
    // a reservation made under another series is not picked up.
    d.numero = pendente ? *pendente
                        : sequencias.reservarProximoNumero(
                              e.id, d.ambiente, modelo, d.serie,
                              filialReserva.isEmpty() ? std::nullopt : std::optional<QString>(filialReserva),
                              p.terminal ? std::optional<QString>(p.terminal->id) : std::nullopt, venda.id);
    // The key contains the number and can be made only now. It uses the issue date fixed before
    // validation, because the key holds its year and month and must agree with the document.
    d.chaveAcesso = FiscalChaveAcessoHelper::gerarChaveAcesso(e.cnpj, e.codigoUfIbge, d.dataEmissao, modelo, d.numero,
                                                              d.serie, d.tipoEmissao);
    return documentos.salvarDocumento(d);
  });
}

// Recomputes a document from its sale while keeping its identity. Everything goes through
// montarPreparo, then the fields that must not change are copied back over the result. It takes no
// number and stores nothing: the returned document is the caller's to save.
FiscalDocumentoModel FiscalDocumentService::_reconstruirDocumentoDaVenda(
    const std::optional<QString>& destinatarioCpfCnpj, const std::optional<QString>& destinatarioIndicadorIe,
    const std::optional<QString>& destinatarioNome, const std::optional<QString>& destinatarioUf,
    const FiscalDocumentoModel& documento, const VendaModel& vendaDada) {
  auto db = DatabaseHelper::instance().database();
  // 1-2. the sale's items, read again when the given sale carries none
  VendaModel venda = vendaDada;
  if (venda.itens.isEmpty()) {
    const auto lida = novoVendaRepository(db).getById(venda.id);
    // The whole stored sale replaces the given one, so totals and payments come from the same
    // reading as the items. A stored sale without items is not taken, and the check below then
    // refuses.
    if (lida && !lida->itens.isEmpty()) {
      venda = *lida;
      Log::info(QStringLiteral("[FISCAL][RECONSTRUCAO] Venda %1 recuperada do banco com %2 itens.")
                    .arg(venda.id)
                    .arg(venda.itens.size()));
    }
  }
  if (venda.itens.isEmpty())
    throw AppException(QStringLiteral("Não foi possível recuperar os itens da venda #%1 para reconstruir o documento "
                                      "fiscal. A venda não possui itens no banco de dados local.")
                           .arg(vendaDada.numeroVenda));
  // 3. the document's own company
  if (!EmpresaRepository(db).getPorId(documento.empresaId))
    throw AppException(QStringLiteral("Empresa não encontrada ao reconstruir documento."));

  // The rebuilt document goes through every step of a new one (apportioned discounts,
  // taxes, card data, payment checks), recipient texts falling back on the document's own.
  // the recipient's address and contacts are the document's own (a mended one carries the new ones)
  const OpcoesPreparacaoDocumento o = [&] {
    // Carries only the customer, freight mode and recipient data. The derived marks and additional
    // texts are not passed here, because they are copied from the document after the computation.
    OpcoesPreparacaoDocumento r;
    r.clienteId = documento.clienteId;
    r.modFrete = documento.modFrete;
    r.destinatarioLogradouro = documento.destinatarioLogradouro;
    r.destinatarioNumero = documento.destinatarioNumero;
    r.destinatarioBairro = documento.destinatarioBairro;
    r.destinatarioCodigoMunicipio = documento.destinatarioCodigoMunicipio;
    r.destinatarioMunicipio = documento.destinatarioMunicipio;
    r.destinatarioCep = documento.destinatarioCep;
    r.destinatarioTelefone = documento.destinatarioTelefone;
    r.destinatarioEmail = documento.destinatarioEmail;
    r.destinatarioIe = documento.destinatarioIe;
    return r;
  }();
  // Given to montarPreparo as its first choice, so a rebuild keeps the document's nature even when
  // the sale or the company's default names another.
  const std::optional<QString> naturezaId = documento.naturezaOperacaoId;
  Preparo p;
  try {
    // The document's own texts are passed when the caller gives none, so they come before the
    // customer's record, whose data may have changed since the note was made.
    p = montarPreparo(destinatarioCpfCnpj ? destinatarioCpfCnpj : documento.destinatarioCpfCnpj,
                      destinatarioIndicadorIe ? destinatarioIndicadorIe : documento.destinatarioIndicadorIe,
                      destinatarioNome ? destinatarioNome : documento.destinatarioNome,
                      destinatarioUf ? destinatarioUf : documento.destinatarioUf, documento.modelo, venda, o,
                      naturezaId);
  } catch (const AppException& ex) {
    // Only the missing nature is reworded, and it is recognised by the start of montarPreparo's
    // message. Other refusals go up unchanged.
    if (ex.mensagem().startsWith(QStringLiteral("Nenhuma Natureza da Operação")))
      throw AppException(QStringLiteral("Natureza da Operação não encontrada para reconstrução fiscal."));
    throw;
  }
  FiscalDocumentoModel r = p.documento;
  // a recipient text not given keeps the document's own
  if (!destinatarioCpfCnpj) r.destinatarioCpfCnpj = documento.destinatarioCpfCnpj;
  // montarPreparo may have changed a text even when it came from the document: on an NFC-e a
  // generic name is turned into none. Copying back restores exactly what was stored.
  if (!destinatarioNome) r.destinatarioNome = documento.destinatarioNome;
  if (!destinatarioIndicadorIe) r.destinatarioIndicadorIe = documento.destinatarioIndicadorIe;
  if (!destinatarioUf) r.destinatarioUf = documento.destinatarioUf;
  // identity, number, key, emission type, status and dates stay the document's
  r.id = documento.id;
  r.empresaId = documento.empresaId;
  // Series, number, key, emission type and issue date must be restored together, since the key is
  // composed from the others. A fresh value in any one of them would contradict the key.
  r.serie = documento.serie;
  r.numero = documento.numero;
  r.chaveAcesso = documento.chaveAcesso;
  r.tipoEmissao = documento.tipoEmissao;
  r.ambiente = documento.ambiente;
  // Replaces the draft or contingency status that the computation assigned from today's settings,
  // so rebuilding does not by itself change the document's state.
  r.statusFiscal = documento.statusFiscal;
  r.dataEmissao = documento.dataEmissao;
  r.motivoContingencia = documento.motivoContingencia;
  r.dataEntradaContingencia = documento.dataEntradaContingencia;
  r.criadoEm = documento.criadoEm;
  // The document's own link comes first. A note that belonged to no sale receives the link
  // computed for the sale it is rebuilt from.
  r.vendaId = documento.vendaId ? documento.vendaId : r.vendaId;
  r.isDerivado = documento.isDerivado;
  r.documentoOrigemId = documento.documentoOrigemId;
  r.tipoOrigem = documento.tipoOrigem;
  r.afetaEstoque = documento.afetaEstoque;
  r.afetaFinanceiro = documento.afetaFinanceiro;
  r.afetaTotaisFiscais = documento.afetaTotaisFiscais;
  r.chaveReferenciada = documento.chaveReferenciada;
  r.idempotencyKey = documento.idempotencyKey;
  r.informacoesFisco = documento.informacoesFisco;
  r.informacoesContribuinte = documento.informacoesContribuinte;
  r.indicadorPresenca = documento.indicadorPresenca;
  r.consumidorFinal = documento.consumidorFinal;
  r.indicadorIntermediador = documento.indicadorIntermediador;
  // The terminal that first made the document stays on record; the current one is filled in only
  // when none was recorded.
  r.terminalId = documento.terminalId ? documento.terminalId : r.terminalId;
  r.terminalNome = documento.terminalNome ? documento.terminalNome : r.terminalNome;
  // The lines were computed for a document with another id, so they are pointed at the one being
  // kept.
  for (FiscalDocumentoItemModel& i : r.itens) i.documentoFiscalId = r.id;
  for (FiscalDocumentoPagamentoModel& pg : r.pagamentos) {
    // Rebuilt payments get new ids of their own, so they are not taken for the rows stored from
    // the previous version of the document.
    pg.id = UuidUtil::v7();
    pg.documentoFiscalId = r.id;
  }
  // The signed XML and the QR code address describe the former content. Dropping both means that
  // the rebuilt document has to be signed again before it is sent.
  r.xmlEnvio.reset();
  r.qrcodeUrl.reset();

  // Here the validation sees the document with its number and key in place, unlike in a new
  // preparation. A refusal raises without an audit entry, and nothing has been stored by then.
  const FiscalValidationResult validacao =
      FiscalValidationService::instance().validarDocumento(p.certificado, r, p.empresa, p.config);
  if (!validacao.valido)
    throw AppException(QString::fromUtf8(kPrefixoErrosValidacao) + QLatin1Char('\n') +
                       validacao.erros.join(QLatin1Char('\n')));
  Log::info(QStringLiteral("[FISCAL][RECONSTRUCAO] Documento fiscal nº %1 reconstruído com %2 itens e %3 pagamentos.")
                .arg(r.numero)
                .arg(r.itens.size())
                .arg(r.pagamentos.size()));
  return r;
}

// Passing no recipient arguments keeps the CPF/CNPJ, indicator, name and state of the document
// itself. As in the method it calls, the result is returned without being saved.
FiscalDocumentoModel FiscalDocumentService::reconstruirDocumentoDaVendaPublico(const FiscalDocumentoModel& documento,
                                                                               const VendaModel& venda) {
  return _reconstruirDocumentoDaVenda(std::nullopt, std::nullopt, std::nullopt, std::nullopt, documento, venda);
}
