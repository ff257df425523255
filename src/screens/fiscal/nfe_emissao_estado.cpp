/*
 * Keeps the editable state of one NF-e page and turns it into an emission request, a draft, a
 * preview or a document for XML. carregarDadosIniciais fills the state through the reading
 * functions of NfeEmissaoLeituras, selections and edits then change it, and montarEmissao checks
 * it and returns either a refusal text or a request. The outcome goes back through
 * registrarDesfecho, whose two fields steer the next montarEmissao. The three document builders
 * share preencherDestinatarioDoc and itensDocumento, so their amounts agree. Totals are summed in
 * whole cents and become reais at the edges.
 */
#include "screens/fiscal/nfe_emissao_estado.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>

#include "core/app_exception.h"
#include "core/data/localidades_embutidas.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "repositories/cidade_repository.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/forma_pagamento_repository.h"
#include "repositories/natureza_operacao_repository.h"
#include "repositories/produto_repository.h"
#include "services/clientes/clientes_repositorio.h"
#include "services/fiscal/fiscal_chave_acesso_helper.h"
#include "services/fiscal/fiscal_ibpt_service.h"
#include "services/fiscal/fiscal_icms_grupo.h"
#include "services/fiscal/fiscal_itens_venda_service.h"
#include "services/fiscal/nfe_itens_xml_leitura.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/vendas/vendas_repositorio.h"

// Rounds to the nearest cent instead of cutting: 19.99 * 100.0 is 1998.9999999999998 in a double,
// which a plain cast would turn into 1998 and llround turns into 1999.
qint64 nfeCentavos(double reais) { return static_cast<qint64>(std::llround(reais * 100.0)); }

// Accepts comma or point as the decimal mark, but no thousands separator: "29,90" gives 29.9,
// while "1.234,56" becomes "1.234.56" and yields nullopt. Empty text yields nullopt too, so the
// caller chooses between zero and leaving a field unset.
std::optional<double> nfeLerNumero(const QString& texto) {
  QString t = texto.trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// what the screen shows and takes back (nfeLerNumero reads the comma): "29,90", never "29.90"
QString nfeDuasCasas(double v) { return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')); }

// the figures the page shows, as every screen shows money: "R$ 12.345,67"
QString nfeReais(double v) { return CurrencyFormatter::formatCentavos(nfeCentavos(v)); }

QString nfeValor(double v) { return CurrencyFormatter::formatCentavos(nfeCentavos(v), false); }

// Takes the code in front of the first hyphen of a combo option: "1 - Sim" gives "1". Text without
// a hyphen comes back whole, trimmed, so a bare code works as well.
QString nfeCodigoDaOpcao(const QString& opcao) { return opcao.section(QLatin1Char('-'), 0, 0).trimmed(); }

namespace {

// Turns a blank field into "absent", so optional document fields are left unset instead of
// carrying an empty string. Text made of spaces counts as blank.
std::optional<QString> nfeNaoVazio(const QString& t) {
  const QString s = t.trimmed();
  return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
}

QString nfeDigitos(const QString& t) { return DocumentNormalizer::normalizeDigits(t); }

std::optional<QString> nfeDigitosOuNada(const QString& t) {
  const QString d = nfeDigitos(t);
  return d.isEmpty() ? std::nullopt : std::optional<QString>(d);
}

// CPF: 11 digits; CNPJ: 14 characters in canonical form (letters kept).
std::optional<QString> nfeDocumentoDestinatario(const QString& texto) {
  // Letters stay in c and are dropped from d. Comparing both sizes refuses an 11-character text
  // that holds a letter, since a CPF has digits alone, while the CNPJ branch works on c so that
  // letters survive.
  const QString c = DocumentNormalizer::documentCharacters(texto);
  const QString d = nfeDigitos(texto);
  if (c.size() == 11 && d.size() == 11) return d;
  if (c.size() == 14 && DocumentNormalizer::hasCnpjLength(c)) return DocumentNormalizer::normalizeCnpj(c);
  return std::nullopt;
}

// "street, number - district", the form the recipient card writes: the number and the district
// travel apart, as the document's address has them.
struct NfePartesEndereco {
  QString logradouro;
  std::optional<QString> numero;
  std::optional<QString> bairro;
};

// Cuts from the right, district first and then number, so earlier separators stay in the street:
// "Rua A - Fundos, 10 - Centro" gives "Rua A - Fundos", "10" and "Centro". A line with neither
// separator becomes the street whole, with number and district unset.
NfePartesEndereco nfePartesEndereco(const QString& linha) {
  NfePartesEndereco r;
  QString resto = linha.trimmed();
  const qsizetype traco = resto.lastIndexOf(QStringLiteral(" - "));
  if (traco > 0) {
    r.bairro = nfeNaoVazio(resto.mid(traco + 3));
    resto = resto.left(traco).trimmed();
  }
  // Searched after the district has been cut off, so a comma inside the district's name is not
  // taken for the one before the number.
  const qsizetype virgula = resto.lastIndexOf(QLatin1Char(','));
  if (virgula > 0) {
    r.numero = nfeNaoVazio(resto.mid(virgula + 1));
    resto = resto.left(virgula).trimmed();
  }
  r.logradouro = resto;
  return r;
}

}  // namespace

bool NfeItemUi::destacaIcms() const { return IcmsDoGrupo::destacaIcmsProprio(csosnCstIcms); }
// A rate left in the field after the tax code changed to a group without a rate counts as zero, so
// it reaches neither the document lines nor a new catalogue entry.
double NfeItemUi::aliquotaIcmsEfetiva() const { return IcmsDoGrupo::temAliquota(csosnCstIcms) ? aliquotaIcms : 0.0; }

VendaItemModel NfeItemUi::toVendaItem() const {
  VendaItemModel i;
  i.id = id;
  // A line with no catalogue product uses its own id. montarEmissao applies the same fallback when
  // it looks for products to create, so the two must change together.
  i.produtoId = produtoId.value_or(id);
  i.codigoProduto = codigo;
  i.descricaoProduto = descricao;
  i.quantidade = quantidade;
  i.precoUnitarioCentavos = precoUnitarioCentavos();
  i.descontoCentavos = descontoCentavos();
  // The line total leaves out the line's surcharge: montarEmissao adds the surcharges of the lines
  // into the sale's acrescimoCentavos, and including them here would count them twice.
  i.totalCentavos = brutoCentavos() - descontoCentavos();
  i.fotoPath = fotoPath;
  return i;
}

// Binds the readings to the repositories. The lambdas capture nothing and build a repository on
// each call, so the returned struct can be copied and kept without holding a repository alive.
NfeEmissaoLeituras NfeEmissaoLeituras::doBanco() {
  NfeEmissaoLeituras l;
  l.empresa = [] { return EmpresaRepository().getEmpresaPrincipal(); };
  l.fiscalConfig = [](const QString& id) { return FiscalConfigRepository().obterOuCriarPadrao(id); };
  l.permitirEditarValores = [] { return ConfiguracaoRepository().getPermitirEditarValoresNfe(); };
  l.naturezas = [] { return NaturezaOperacaoRepository().listarAtivas(std::nullopt, true); };
  l.clientes = [] { return novoClienteRepository().getClientes(100); };
  l.produtos = [] {
    ProdutoListagem f;
    f.onlyActive = true;
    f.limit = 500;
    return ProdutoRepository(SyncOutboxPort::padrao()).getAll(f);
  };
  l.formasPagamento = [] { return FormaPagamentoRepository({}, SyncOutboxPort::padrao()).getAll(true); };
  l.venda = [](const QString& id) { return novoVendaRepository().getById(id); };
  l.produto = [](const QString& id) { return ProdutoRepository(SyncOutboxPort::padrao()).getById(id); };
  l.cliente = [](const QString& id) { return novoClienteRepository().getClienteById(id); };
  l.codigoMunicipio = [](const QString& cidade, const QString& uf) -> std::optional<QString> {
    const auto c = CidadeRepository().encontrarPorNomeEUf(cidade, uf);
    // A city found without an IBGE code is reported like a city not found, so callers have a
    // single "no code" case to handle.
    if (!c || !c->codigoIbge) return std::nullopt;
    return QString::number(*c->codigoIbge);
  };
  return l;
}

NfeEmissaoEstado::NfeEmissaoEstado() {
  dataEmissao = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
  dataSaida = dataEmissao;
}

// ---- totals

qint64 NfeEmissaoEstado::totalProdutosCentavos() const {
  qint64 s = 0;
  for (const auto& i : itens) s += i.brutoCentavos();
  return s;
}
qint64 NfeEmissaoEstado::totalDescontosCentavos() const {
  // The sale-level discount counts only while there are lines. Otherwise an emptied list with a
  // sale discount of 5,00 would show a total of -5,00. The surcharge below follows the same rule.
  qint64 s = itens.isEmpty() ? 0 : descontoVendaCentavos;
  for (const auto& i : itens) s += i.descontoCentavos();
  return s;
}
qint64 NfeEmissaoEstado::totalAcrescimosCentavos() const {
  qint64 s = itens.isEmpty() ? 0 : acrescimoVendaCentavos;
  for (const auto& i : itens) s += i.acrescimoCentavos();
  return s;
}
// Works on cents throughout, so no binary fraction builds up: products 100,00, discounts 10,00 and
// freight 5,50 give 10000 - 1000 + 550 = 9550. montarEmissao compares this figure with the
// original sale's total.
qint64 NfeEmissaoEstado::totalNfeCentavos() const {
  return totalProdutosCentavos() - totalDescontosCentavos() + totalAcrescimosCentavos() + nfeCentavos(valorFrete()) +
         nfeCentavos(valorSeguro());
}

namespace {
double nfeEmReais(qint64 centavos) { return static_cast<double>(centavos) / 100.0; }
}  // namespace

double NfeEmissaoEstado::totalProdutos() const { return nfeEmReais(totalProdutosCentavos()); }
double NfeEmissaoEstado::totalDescontos() const { return nfeEmReais(totalDescontosCentavos()); }
double NfeEmissaoEstado::totalAcrescimos() const { return nfeEmReais(totalAcrescimosCentavos()); }
// Blank or half-typed text counts as zero, so the totals stay computable while the user is still
// typing. Insurance behaves the same way.
double NfeEmissaoEstado::valorFrete() const { return nfeLerNumero(frete).value_or(0); }
double NfeEmissaoEstado::valorSeguro() const { return nfeLerNumero(seguro).value_or(0); }
double NfeEmissaoEstado::baseIcms() const {
  double s = 0.0;
  // Only lines whose tax group shows its own ICMS and whose rate is above zero enter the base, so
  // it can be smaller than the products total.
  for (const auto& i : itens)
    if (i.destacaIcms() && i.aliquotaIcms > 0) s += i.base();
  return nfeEmReais(nfeCentavos(s));
}
// the taxes as the document rounds their sum
double NfeEmissaoEstado::totalIcms() const {
  // The sum is rounded once, after the loop. Three addends of 0.334 make 1.002 and give 1.00,
  // whereas rounding each of them here would give 0.99. The IPI, PIS and COFINS totals follow the
  // same pattern.
  double s = 0.0;
  for (const auto& i : itens) s += i.valorIcms();
  return nfeEmReais(nfeCentavos(s));
}
double NfeEmissaoEstado::totalIpi() const {
  double s = 0.0;
  for (const auto& i : itens) s += i.valorIpi();
  return nfeEmReais(nfeCentavos(s));
}
double NfeEmissaoEstado::totalPis() const {
  double s = 0.0;
  for (const auto& i : itens) s += i.valorPis();
  return nfeEmReais(nfeCentavos(s));
}
double NfeEmissaoEstado::totalCofins() const {
  double s = 0.0;
  for (const auto& i : itens) s += i.valorCofins();
  return nfeEmReais(nfeCentavos(s));
}
double NfeEmissaoEstado::totalNfe() const { return nfeEmReais(totalNfeCentavos()); }

// Builds a throwaway document with just the lines and the total, which is what the tax estimate is
// asked from. With no lines the default result is returned and the service is not called. Lines
// come from itensDocumento, so the sale-level discount is already spread over them.
NfeCalculoIbpt NfeEmissaoEstado::calculoIbpt() const {
  NfeCalculoIbpt r;
  if (itens.isEmpty()) return r;
  FiscalDocumentoModel d;
  d.itens = itensDocumento();
  d.valorTotalCentavos = totalNfeCentavos();
  // The estimate is made for the recipient's state, and for the company's while no recipient state
  // is known.
  const QString uf = ufDestinatario.isEmpty() ? ufEmpresa() : ufDestinatario;
  const FiscalIbptResultado t = FiscalIbptService::instance().calcularTributosDocumento(d, uf);
  r.estadual = static_cast<double>(t.estadualCentavos) / 100.0;
  r.federal = static_cast<double>(t.federalCentavos) / 100.0;
  r.municipal = static_cast<double>(t.municipalCentavos) / 100.0;
  r.total = static_cast<double>(t.totalCentavos) / 100.0;
  r.fonte = t.fonte;
  return r;
}

// ---- loading and prefill

QString NfeEmissaoEstado::ufEmpresa() const { return empresa ? empresa->uf.trimmed().toUpper() : QString(); }

// Picks the ICMS code a product gets on this company's note. A blank code becomes "102", and "00"
// or "20" also becomes "102" when the company's crt is "1" or "2": "20" stays "20" under crt "3".
// It reads empresa, so the company must be loaded before lines are built; without one there is no
// replacement.
QString NfeEmissaoEstado::regraIcms(const ProdutoModel& p) const {
  const QString codigo = p.csosnCst.trimmed().isEmpty() ? QStringLiteral("102") : p.csosnCst.trimmed();
  const QString crt = empresa ? empresa->crt.trimmed() : QString();
  if ((crt == QLatin1String("1") || crt == QLatin1String("2")) &&
      (codigo == QLatin1String("00") || codigo == QLatin1String("20")))
    return QStringLiteral("102");
  return codigo;
}

// The order matters: the company comes first because ufEmpresa and regraIcms read it, and the
// payment methods come before the sale because preencherDadosDaVenda picks from that list. Calling
// it again reloads the lists and rebuilds or clears the lines, but keeps the payment method unless
// the sale names another.
void NfeEmissaoEstado::carregarDadosIniciais(const NfeEmissaoLeituras& l) {
  empresa = l.empresa();
  fiscalConfig.reset();
  if (empresa) {
    fiscalConfig = l.fiscalConfig(empresa->id);
    ufDestinatario = ufEmpresa();
    municipio = empresa->cidade.value_or(QString());
    codigoMunicipio = empresa->codigoMunicipioIbge.value_or(QString());
    serie = fiscalConfig->serieNfe.trimmed().isEmpty() ? QStringLiteral("1") : fiscalConfig->serieNfe.trimmed();
    numero = QStringLiteral("Automático");
  }
  permitirEditarValores = l.permitirEditarValores();
  naturezas = l.naturezas();
  // The operation nature is chosen afresh on each load: the first one flagged padraoVenda, else
  // the first of the list. An earlier choice by the user is not kept.
  naturezaSelecionada.reset();
  for (const auto& n : naturezas)
    if (n.padraoVenda) {
      naturezaSelecionada = n;
      break;
    }
  if (!naturezaSelecionada && !naturezas.isEmpty()) naturezaSelecionada = naturezas.first();
  if (naturezaSelecionada)
    cfopPadrao = naturezaSelecionada->cfopPadraoEstadual.trimmed().isEmpty()
                     ? QStringLiteral("5.102")
                     : naturezaSelecionada->cfopPadraoEstadual.trimmed();
  clientes = l.clientes();
  produtos = l.produtos();
  formasPagamento = l.formasPagamento();
  // Guarded by the current selection, so a reload does not undo the user's choice. On the first
  // load a method of type DINHEIRO wins over the first in the list.
  if (!formasPagamento.isEmpty() && !formaPagamentoSelecionada) {
    formaPagamentoSelecionada = formasPagamento.first();
    for (const auto& f : formasPagamento)
      if (f.tipo == QLatin1String("DINHEIRO")) {
        formaPagamentoSelecionada = f;
        break;
      }
  }
  // Without a sale the lines are dropped together with the sale-level discount and surcharge.
  // Those amounts would otherwise be applied to whatever lines are added next.
  if (!venda) {
    itens.clear();
    descontoVendaCentavos = acrescimoVendaCentavos = 0;
  } else {
    // The stored sale is preferred to the copy held here, which serves when there is no reading
    // function or it returns nothing. The member venda keeps its value, and montarEmissao later
    // compares totals against it.
    std::optional<VendaModel> lida = l.venda ? l.venda(venda->id) : std::nullopt;
    preencherDadosDaVenda(lida ? *lida : *venda, l);
  }
  if (!clientes.isEmpty() && !venda) {
    if (!clienteSelecionado) {
      // With no sale and no earlier choice, the first customer of the list is selected, which
      // fills the recipient fields, including the place set from the company above.
      selecionarCliente(clientes.first(), l);
    } else if (empresa) {
      // a reload keeps the customer but the place fields return to the company's
      ufDestinatario = ufEmpresa();
      municipio = empresa->cidade.value_or(QString());
      codigoMunicipio = empresa->codigoMunicipioIbge.value_or(QString());
    }
  }
}

void NfeEmissaoEstado::preencherDadosDaVenda(const VendaModel& v, const NfeEmissaoLeituras& l) {
  itens.clear();
  // A negative amount is taken as zero, so neither value can act as the other: a discount of -500
  // would otherwise raise the total by 5,00.
  descontoVendaCentavos = std::max<qint64>(0, v.descontoCentavos);
  acrescimoVendaCentavos = std::max<qint64>(0, v.acrescimoCentavos);
  for (const VendaItemModel& si : v.itens) {
    std::optional<ProdutoModel> p;
    // A failed product reading is treated like a product not found, so one bad line loses its
    // catalogue data but the rest of the sale is still loaded.
    try {
      if (l.produto) p = l.produto(si.produtoId);
    } catch (const std::exception&) {
      p.reset();
    }
    NfeItemUi i;
    i.id = si.id;
    i.produtoId = si.produtoId;
    i.codigo = si.codigoProduto;
    i.descricao = si.descricaoProduto;
    i.quantidade = si.quantidade;
    i.valorUnitario = static_cast<double>(si.precoUnitarioCentavos) / 100.0;
    i.desconto = static_cast<double>(si.descontoCentavos) / 100.0;
    // a product gone from the catalogue gives no NCM: the user types it, none is invented
    i.cfop = QStringLiteral("5.102");
    i.fotoPath = si.fotoPath;
    // The catalogue supplies the tax data, unit and barcode, while code, description, quantity,
    // price and discount stay as they were sold. Blank CFOP, unit, PIS and COFINS codes do not
    // overwrite the values the line already has.
    if (p) {
      i.codigoBarras = p->codigoBarras;
      i.ncm = p->ncm.value_or(QString()).trimmed();
      i.cest = p->cest;
      if (!p->cfopPadrao.trimmed().isEmpty()) i.cfop = p->cfopPadrao.trimmed();
      if (!p->unidade.trimmed().isEmpty()) i.unidade = p->unidade.trimmed();
      // The catalogue photo replaces the one recorded in the sale, which remains when the product
      // has none.
      if (p->fotoPath) i.fotoPath = p->fotoPath;
      i.origem = p->origem.isEmpty() ? QStringLiteral("0") : p->origem;
      i.csosnCstIcms = regraIcms(*p);
      i.aliquotaIcms = p->aliquotaIcms;  // 0 is a valid rate
      if (!p->cstPis.trimmed().isEmpty()) i.cstPis = p->cstPis.trimmed();
      if (!p->cstCofins.trimmed().isEmpty()) i.cstCofins = p->cstCofins.trimmed();
      i.aliquotaPis = p->aliquotaPis;
      i.aliquotaCofins = p->aliquotaCofins;
      i.aliquotaIpi = p->aliquotaIpi;
      i.cstIpi = p->cstIpi;
    }
    itens << i;
  }
  const QString clienteId = v.clienteId.value_or(QString());
  // A sale with a customer id goes through selecionarCliente, which fills the whole recipient
  // card. The bare name is used only when the sale has no id, and then just the name is filled.
  if (!clienteId.isEmpty()) {
    const std::optional<ClienteModel> c = l.cliente ? l.cliente(clienteId) : std::nullopt;
    if (c) selecionarCliente(*c, l);
  } else if (!v.clienteNome.value_or(QString()).isEmpty()) {
    nome = *v.clienteNome;
  }
  // An id that is not in the loaded list changes nothing, so the method already selected by
  // carregarDadosIniciais stays.
  auto escolherPorId = [this](const QString& id) {
    for (const auto& f : formasPagamento)
      if (f.id == id) {
        formaPagamentoSelecionada = f;
        return;
      }
  };
  // The sources are tried from the most precise: the first payment's method id, the sale's method
  // id, then the text, matched against name or type without regard to case. "dinheiro" therefore
  // finds a method of type DINHEIRO.
  if (!v.pagamentos.isEmpty() && !v.pagamentos.first().formaPagamentoId.value_or(QString()).isEmpty()) {
    escolherPorId(*v.pagamentos.first().formaPagamentoId);
  } else if (!v.formaPagamentoId.value_or(QString()).isEmpty()) {
    escolherPorId(*v.formaPagamentoId);
  } else if (!v.formaPagamento.isEmpty()) {
    for (const auto& f : formasPagamento)
      if (f.nome.compare(v.formaPagamento, Qt::CaseInsensitive) == 0 ||
          f.tipo.compare(v.formaPagamento, Qt::CaseInsensitive) == 0) {
        formaPagamentoSelecionada = f;
        break;
      }
  }
}

// Copies a customer into the recipient fields. Place data is worked out in locals first, with
// fallbacks to the company, and the fields are assigned afterwards. Edits made in those fields are
// overwritten.
void NfeEmissaoEstado::selecionarCliente(const ClienteModel& c, const NfeEmissaoLeituras& l) {
  // no state or city is invented: the customer's, else the company's, else none
  QString u = c.estadoSigla.value_or(QString()).trimmed().toUpper();
  if (u.isEmpty()) u = ufEmpresa();
  QString cidade = c.cidadeNome.value_or(QString());
  if (cidade.isEmpty() && empresa) cidade = empresa->cidade.value_or(QString());
  QString codigo = c.codigoMunicipioIbge.value_or(QString());
  // The lookup runs only when the customer's record has no code and both city and state are known.
  // If it throws, the code stays blank and the selection still goes through; montarEmissao tries
  // again later.
  if (codigo.isEmpty() && !cidade.isEmpty() && !u.isEmpty() && l.codigoMunicipio) {
    try {
      codigo = l.codigoMunicipio(cidade, u).value_or(QString());
    } catch (const std::exception&) {
      codigo.clear();
    }
  }
  clienteSelecionado = c;
  cpfCnpj = c.cpfCnpj.value_or(QString());
  nome = c.nome;
  // An empty registration is shown as "Isento". montarEmissao recognises that word and leaves the
  // registration out of the request, so the wording here and the comparison there belong together.
  ie = c.rgIe.value_or(QString()).isEmpty() ? QStringLiteral("Isento") : *c.rgIe;
  indicadorIe = c.indicadorIe;
  // a contributor buys to resell or produce; the screen may still say otherwise
  consumidorFinal = indicadorIe.trimmed() == QLatin1String("1") || indicadorIe.trimmed() == QLatin1String("2")
                        ? QStringLiteral("2 - Não")
                        : QStringLiteral("1 - Sim");
  cep = c.cep.value_or(QString());
  // Writes the line as "Rua A, 10 - Centro", skipping blank parts. nfePartesEndereco splits this
  // form, and montarEmissao rebuilds the very same text to see whether the user edited it, so all
  // three must change together.
  QString e = c.logradouro.value_or(QString());
  if (!c.numero.value_or(QString()).trimmed().isEmpty()) e += QStringLiteral(", ") + c.numero->trimmed();
  if (!c.bairro.value_or(QString()).trimmed().isEmpty()) e += QStringLiteral(" - ") + c.bairro->trimmed();
  endereco = e;
  municipio = cidade;
  codigoMunicipio = codigo;
  ufDestinatario = u;
  uf = u;
  email = c.email.value_or(QString());
  // The mobile number is preferred, and the landline is used when it is empty.
  telefone = c.celular.value_or(QString()).isEmpty() ? c.telefone.value_or(QString()) : *c.celular;
}

void NfeEmissaoEstado::adicionarProduto(const ProdutoModel& p) {
  // The CFOP comes from the selected nature's in-state code, then from cfopPadrao, then from the
  // fixed "5102". The product's own default CFOP is not consulted here, unlike in
  // preencherDadosDaVenda.
  QString cfop = naturezaSelecionada ? naturezaSelecionada->cfopPadraoEstadual.trimmed() : QString();
  if (cfop.isEmpty()) cfop = cfopPadrao.isEmpty() ? QStringLiteral("5102") : cfopPadrao;
  NfeItemUi i;
  i.id = p.id;
  i.produtoId = p.id;
  // The line's visible code is the barcode when there is one, else the internal code. The barcode
  // is also kept apart in codigoBarras.
  i.codigo = p.codigoBarras.value_or(QString()).isEmpty() ? p.codigoInterno : *p.codigoBarras;
  i.codigoBarras = p.codigoBarras;
  i.descricao = p.descricao;
  i.ncm = p.ncm.value_or(QString()).trimmed();
  i.cest = p.cest;
  i.fotoPath = p.fotoPath;
  i.origem = p.origem;
  i.cfop = cfop;
  i.unidade = p.unidade.trimmed().isEmpty() ? QStringLiteral("UN") : p.unidade.trimmed();
  i.quantidade = 1;
  i.valorUnitario = static_cast<double>(p.precoVendaCentavos) / 100.0;
  i.csosnCstIcms = regraIcms(p);
  i.aliquotaIcms = p.aliquotaIcms;
  if (!p.cstPis.trimmed().isEmpty()) i.cstPis = p.cstPis.trimmed();
  if (!p.cstCofins.trimmed().isEmpty()) i.cstCofins = p.cstCofins.trimmed();
  i.aliquotaPis = p.aliquotaPis;
  i.aliquotaCofins = p.aliquotaCofins;
  i.cstIpi = p.cstIpi;
  i.aliquotaIpi = p.aliquotaIpi;
  itens << i;
}

// Appends an editable placeholder line and returns its index, so the caller can find it: with two
// lines present the new one is "PROD-3" and 2 is returned. It has no produtoId, so montarEmissao
// looks it up by the line's id.
int NfeEmissaoEstado::adicionarItemManual() {
  const int n = static_cast<int>(itens.size());
  NfeItemUi i;
  i.id = QString::number(n + 1);
  i.codigo = QStringLiteral("PROD-") + QString::number(n + 1);
  i.descricao = QStringLiteral("Novo Produto");
  i.cfop = cfopPadrao;
  i.quantidade = 1;
  i.valorUnitario = 10;
  i.aliquotaIcms = 0;  // the default CSOSN 102 carries no ICMS
  itens << i;
  return n;
}

// Clearing the nature keeps the last cfopPadrao. Otherwise the interstate code is used when
// recipient and company are in different states and the nature has one: 5.102 and 6.102 with
// company SP and recipient RJ give 6.102. Lines already on the note keep their CFOP.
void NfeEmissaoEstado::aoSelecionarNatureza(const std::optional<NaturezaOperacaoModel>& n) {
  naturezaSelecionada = n;
  if (!n) return;
  QString cfop = n->cfopPadraoEstadual.trimmed();
  if (ufDestinatario != ufEmpresa() && !n->cfopPadraoInterestadual.trimmed().isEmpty())
    cfop = n->cfopPadraoInterestadual.trimmed();
  if (!cfop.isEmpty()) cfopPadrao = cfop;
}

// Replaces the current lines instead of adding to them. Ids are positions starting at "1", and
// whatever the XML reading does not supply, such as the tax codes, keeps the defaults of
// NfeItemUi.
void NfeEmissaoEstado::aplicarItensXml(const NfeItensXmlLidos& lidos) {
  itens.clear();
  for (const NfeItemXmlLido& x : lidos.itens) {
    NfeItemUi i;
    i.id = QString::number(itens.size() + 1);
    i.codigo = x.codigo;
    i.descricao = x.descricao;
    i.ncm = x.ncm;
    i.cfop = x.cfop;
    i.unidade = x.unidade;
    i.quantidade = x.quantidade;
    i.valorUnitario = x.valorUnitario;
    i.desconto = x.desconto;
    itens << i;
  }
}

// uf holds the text as typed, while ufDestinatario holds the normalised state used for documents
// and the CFOP choice. Typing "sp " gives "SP"; clearing the field leaves the last state in
// ufDestinatario.
void NfeEmissaoEstado::setUf(const QString& texto) {
  uf = texto;
  if (!texto.trimmed().isEmpty()) ufDestinatario = texto.trimmed().toUpper();
}

// ---- leaving the page

std::optional<QString> NfeEmissaoEstado::recusaDoTipoDeNota() const {
  // the note built here is an outbound sale: a complementary or return note needs the key of
  // the note it refers to, which this page does not take, so it is never sent as a sale
  if (!finalidade.trimmed().startsWith(QLatin1Char('1')))
    return QStringLiteral(
               "A finalidade \"%1\" não pode ser emitida por esta tela, que emite apenas NF-e de finalidade "
               "\"1 - Normal\": uma nota complementar ou de devolução precisa da chave da nota referenciada, que esta "
               "tela não recebe.")
        .arg(finalidade.trimmed());
  if (!tipoOperacao.trimmed().startsWith(QLatin1Char('1')))
    return QStringLiteral(
               "O tipo de operação \"%1\" não pode ser emitido por esta tela, que emite apenas NF-e de "
               "\"1 - Saída\".")
        .arg(tipoOperacao.trimmed());
  // a buyer with no state registration can only be a final consumer; the authority refuses the pair
  if (indicadorIe.trimmed() == QLatin1String("9") && nfeCodigoDaOpcao(consumidorFinal) != QLatin1String("1"))
    return QStringLiteral(
        "O destinatário não é contribuinte do ICMS (indicador de IE 9) e por isso é consumidor final: escolha "
        "\"1 - Sim\" em \"Consumidor final\".");
  // No value means the combination is accepted. Both montarEmissao and documentoXml ask this
  // method, so a kind of note refused for emission cannot be exported as XML either.
  return std::nullopt;
}

// Returns a text for the user when something blocks the emission, else a complete request; it
// builds the request and does not send it. The checks run in order and the first failure wins. It
// may also fill codigoMunicipio, which is why it is not const.
std::variant<QString, NfeEmissaoPedido> NfeEmissaoEstado::montarEmissao(
    const NfeEmissaoLeituras& l, const std::function<bool(const QString&)>& produtoExiste) {
  // Tested before everything else so that a page whose note was authorised cannot build a second
  // request. registrarDesfecho stores 0 when the authorised number is unknown, and the text then
  // omits it.
  if (numeroAutorizado)
    return (*numeroAutorizado > 0 ? QStringLiteral("A NF-e nº %1 desta tela").arg(*numeroAutorizado)
                                  : QStringLiteral("A NF-e desta tela")) +
           QStringLiteral(" já foi autorizada. Para emitir outra nota, abra uma nova NF-e.");
  if (const std::optional<QString> recusa = recusaDoTipoDeNota()) return *recusa;
  if (itens.isEmpty()) return QStringLiteral("Adicione ao menos 1 item na nota fiscal.");
  const std::optional<QString> documento = nfeDocumentoDestinatario(cpfCnpj);
  if (!documento)
    return QStringLiteral(
        "Para emitir NF-e (Modelo 55), é obrigatório informar um CPF (11 dígitos) ou CNPJ (14 dígitos) para o "
        "destinatário.");
  // Names the first line without NCM digits, counting from 1 as the user sees them. Lines from a
  // product that is gone or typed by hand may arrive here without a code.
  for (int p = 0; p < itens.size(); ++p)
    if (nfeDigitos(itens[p].ncm).isEmpty())
      return QStringLiteral("Informe o NCM do item %1 (%2) antes de emitir a NF-e.").arg(p + 1).arg(itens[p].descricao);
  if (ufDestinatario.trimmed().isEmpty()) return QStringLiteral("Informe a UF do destinatário antes de emitir a NF-e.");

  const qint64 total = totalNfeCentavos();
  // A note derived from a sale may differ from it by at most 5 cents, either way: against 100,00 a
  // total of 100,05 passes and 100,06 is refused. Notes that are not derived skip the comparison.
  if (isDerivada && venda && std::llabs(total - venda->totalCentavos) > 5)
    return QStringLiteral(
               "Divergência de valores: o total da NF-e (%1) difere do total da venda original (%2). "
               "A emissão de NF-e vinculada não permite alteração de valores econômicos.")
        .arg(CurrencyFormatter::formatCentavos(total), CurrencyFormatter::formatCentavos(venda->totalCentavos));

  NfeEmissaoPedido pedido;
  for (const NfeItemUi& i : itens) {
    const QString id = i.produtoId.value_or(i.id);
    if (!id.trimmed().isEmpty() && produtoExiste(id)) continue;
    // The same absent product on several lines yields a single catalogue entry, with the data of
    // the first of those lines.
    bool repetido = false;
    for (const auto& ja : pedido.produtosAusentes) repetido = repetido || ja.id == id;
    if (repetido) continue;
    // a catalogue entry only: no invented stock or cost, no stock row
    ProdutoModel p;
    p.id = id.trimmed().isEmpty() ? UuidUtil::v7() : id;
    p.codigoInterno = i.codigo;
    p.descricao = i.descricao;
    p.precoVendaCentavos = i.precoUnitarioCentavos();
    p.precoCustoCentavos = 0;
    p.codigoBarras = i.codigoBarras;
    p.ncm = i.ncm;
    p.cest = i.cest;
    p.unidade = i.unidade;
    p.origem = i.origem;
    p.cstPis = i.cstPis;
    p.cstCofins = i.cstCofins;
    p.cstIpi = i.cstIpi;
    p.fotoPath = i.fotoPath;
    p.csosnCst = i.csosnCstIcms;
    p.cfopPadrao = i.cfop;
    // Stores the effective rate, so an entry whose tax group carries no rate is saved with 0 even
    // if a rate is still in the line's field.
    p.aliquotaIcms = i.aliquotaIcmsEfetiva();
    p.aliquotaPis = i.aliquotaPis;
    p.aliquotaCofins = i.aliquotaCofins;
    p.aliquotaIpi = i.aliquotaIpi;
    p.estoque = 0;
    p.estoqueMinimo = 0;
    pedido.produtosAusentes << p;
  }

  // city and its IBGE code: the screen's, else the company's; never a fixed one
  QString cidade = municipio.trimmed();
  if (cidade.isEmpty() && empresa) cidade = empresa->cidade.value_or(QString()).trimmed();
  if (codigoMunicipio.trimmed().isEmpty() && !cidade.isEmpty() && l.codigoMunicipio) {
    try {
      // The code found is stored in the member, not just in the request, so documentoXml and a
      // later attempt can use it without another lookup. A failed lookup leaves it blank and the
      // request goes on with no code.
      if (auto c = l.codigoMunicipio(cidade, ufDestinatario)) codigoMunicipio = *c;
    } catch (const std::exception&) {
    }
  }

  VendaModel& v = pedido.venda;
  if (venda) v.id = venda->id;
  // A note without a numbered sale gets a number from the clock: the milliseconds have 13 digits
  // and mid(7) keeps the last six, so 1700000123456 gives "NFE-123456".
  v.numeroVenda = venda && !venda->numeroVenda.isEmpty()
                      ? venda->numeroVenda
                      : QStringLiteral("NFE-") + QString::number(QDateTime::currentMSecsSinceEpoch()).mid(7);
  v.clienteId =
      clienteSelecionado ? std::optional<QString>(clienteSelecionado->id) : (venda ? venda->clienteId : std::nullopt);
  v.clienteNome = nome.trimmed();
  for (const auto& i : itens) v.itens << i.toVendaItem();
  // the lines carry their own discounts; the sale's fields hold only what is the sale's, as a
  // counter sale does, so the emission counts each discount once
  qint64 liquidoItens = 0;
  qint64 acrescimoItens = 0;
  for (const auto& i : itens) {
    // Worked case, without freight or insurance: a line of 100,00 with discount 10,00 and
    // surcharge 2,00, in a sale with discount 5,00, gives subtotal 90,00, discount 5,00 and
    // surcharge 2,00. 90 - 5 + 2 is 87,00, the same as totalNfeCentavos.
    liquidoItens += i.brutoCentavos() - i.descontoCentavos();
    acrescimoItens += i.acrescimoCentavos();
  }
  v.subtotalCentavos = liquidoItens;
  v.descontoCentavos = descontoVendaCentavos;
  v.acrescimoCentavos = acrescimoVendaCentavos + acrescimoItens;
  v.totalCentavos = total;
  v.valorRecebidoCentavos = total;
  v.trocoCentavos = 0;
  v.formaPagamento = formaPagamentoSelecionada
                         ? formaPagamentoSelecionada->nome
                         : (indicadorPagamento.isEmpty() ? QStringLiteral("Dinheiro") : indicadorPagamento);
  v.formaPagamentoId = formaPagamentoSelecionada ? std::optional<QString>(formaPagamentoSelecionada->id)
                                                 : (venda ? venda->formaPagamentoId : std::nullopt);
  // Payments of the original sale are carried over as they are, so a split payment stays split.
  // Otherwise a single payment covers the whole total, and with no payment method id the list
  // stays empty.
  if (venda && !venda->pagamentos.isEmpty()) {
    v.pagamentos = venda->pagamentos;
  } else if (v.formaPagamentoId && !v.formaPagamentoId->isEmpty()) {
    VendaPagamentoModel pg;
    pg.id = UuidUtil::v7();
    pg.vendaId = venda ? venda->id : QString();
    pg.formaPagamentoId = v.formaPagamentoId;
    pg.formaPagamentoNome = v.formaPagamento;
    pg.valorCentavos = total;
    pg.valorRecebidoCentavos = total;
    v.pagamentos = {pg};
  }
  v.naturezaOperacaoId = naturezaSelecionada ? std::optional<QString>(naturezaSelecionada->id) : std::nullopt;
  v.observacao = infComplementares.trimmed();

  OpcoesEmissaoNfe& o = pedido.opcoes;
  // Set by registrarDesfecho when the previous attempt left a document that can be corrected, so
  // the new attempt refers to that document; unset on a first emission.
  o.documentoEmCorrecaoId = documentoEmCorrecaoId;
  o.informacoesFisco = nfeNaoVazio(infFisco);
  o.informacoesContribuinte = nfeNaoVazio(infComplementares);
  o.indicadorPresenca = nfeCodigoDaOpcao(presencaComprador);
  // The screen's codes differ from the document's: "2 - Não" has to travel as "0", so whatever is
  // not "1" is mapped to "0" instead of being copied.
  o.consumidorFinal =
      nfeCodigoDaOpcao(consumidorFinal) == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
  o.indicadorIntermediador = nfeCodigoDaOpcao(indicadorIntermediador);
  o.clienteId = clienteSelecionado ? std::optional<QString>(clienteSelecionado->id) : std::nullopt;
  o.destinatarioCpfCnpj = *documento;
  o.destinatarioNome = nome.trimmed().isEmpty() ? QStringLiteral("Consumidor Final") : nome.trimmed();
  const QString ieT = ie.trimmed();
  // The word "Isento", in any letter case, is screen wording and not a registration number, so the
  // field stays unset for it and for a blank text.
  if (!ieT.isEmpty() && ieT.compare(QLatin1String("isento"), Qt::CaseInsensitive) != 0) o.destinatarioIe = ieT;
  o.destinatarioIndicadorIe = indicadorIe;
  {
    // First guess, taken from the typed line. It stands for an edited address and is overwritten
    // below when the line is still the one built from the customer's record.
    const NfePartesEndereco partes = nfePartesEndereco(endereco);
    o.destinatarioLogradouro = partes.logradouro;
    o.destinatarioNumero = partes.numero;
    o.destinatarioBairro = partes.bairro;
  }
  o.destinatarioMunicipio = cidade;
  o.destinatarioCodigoMunicipio = nfeNaoVazio(codigoMunicipio);
  o.destinatarioUf = ufDestinatario;
  o.destinatarioCep = nfeDigitos(cep);
  o.destinatarioEmail = nfeNaoVazio(email);
  o.destinatarioTelefone = nfeNaoVazio(telefone);
  // the customer's number and district travel apart while the address line is still theirs
  if (clienteSelecionado) {
    const ClienteModel& c = *clienteSelecionado;
    QString linha = c.logradouro.value_or(QString());
    if (!c.numero.value_or(QString()).trimmed().isEmpty()) linha += QStringLiteral(", ") + c.numero->trimmed();
    if (!c.bairro.value_or(QString()).trimmed().isEmpty()) linha += QStringLiteral(" - ") + c.bairro->trimmed();
    // An unedited line lets the customer's own fields be used, which splitting could misread: a
    // street "Av. Brasil, Bloco 2" with no number would yield "Bloco 2" as the number. After an
    // edit the record no longer describes the address, so the split parts stay.
    if (linha.trimmed() == endereco.trimmed() && !c.logradouro.value_or(QString()).trimmed().isEmpty()) {
      o.destinatarioLogradouro = c.logradouro->trimmed();
      o.destinatarioNumero = nfeNaoVazio(c.numero.value_or(QString()));
      o.destinatarioBairro = nfeNaoVazio(c.bairro.value_or(QString()));
    }
  }
  o.transpCnpjCpf = nfeDigitosOuNada(transpCnpjCpf);
  o.transpRazaoSocial = nfeNaoVazio(transpRazaoSocial);
  o.transpIe = nfeNaoVazio(transpIe);
  o.transpEndereco = nfeNaoVazio(transpEndereco);
  o.transpMunicipio = nfeNaoVazio(transpMunicipio);
  o.transpRntrc = nfeNaoVazio(transpRntrc);
  o.transpEspecie = nfeNaoVazio(transpEspecie);
  o.transpMarca = nfeNaoVazio(transpMarca);
  o.transpNumeracao = nfeNaoVazio(transpNumeracao);
  // The plate travels in capitals and without the hyphen: "abc-1d23" becomes "ABC1D23".
  QString placa = transpPlaca.trimmed().toUpper();
  placa.remove(QLatin1Char('-'));
  o.transpPlaca = nfeNaoVazio(placa);
  // the vehicle's state is the carrier's, when one is known; none is assumed
  if (o.transpPlaca) o.transpUfVeiculo = nfeNaoVazio(transpUf);
  // An empty or oversized count fails the conversion and leaves the field unset, which differs
  // from declaring zero volumes. The weights below are likewise set only when their text is a
  // readable number.
  bool okVol = false;
  const qint64 vol = nfeDigitos(transpQtdVolumes).toLongLong(&okVol);
  if (okVol) o.transpQtdVolumes = vol;
  if (auto pl = nfeLerNumero(transpPesoLiquido)) o.transpPesoLiquido = *pl;
  if (auto pb = nfeLerNumero(transpPesoBruto)) o.transpPesoBruto = *pb;
  // Both the flag and the origin document are required before the request is marked as derived, so
  // derivada is not set here without a document to refer to.
  if (isDerivada && documentoOrigem) {
    pedido.derivada = true;
    o.documentoOrigem = documentoOrigem;
  }
  return pedido;
}

QString NfeEmissaoEstado::serieEfetiva() const {
  const QString s = serie.trimmed();
  return s.isEmpty() ? QStringLiteral("1") : s;
}

QString NfeEmissaoEstado::ambienteTexto() const {
  return fiscalConfig && fiscalConfig->ambiente == AmbienteFiscal::homologacao ? QStringLiteral("HOMOLOGACAO")
                                                                               : QStringLiteral("PRODUCAO");
}

bool NfeEmissaoEstado::empresaComCnpjValido() const {
  return empresa && DocumentNormalizer::hasCnpjLength(DocumentNormalizer::documentCharacters(empresa->cnpj));
}

// Uses the code in the company's record, else looks up its state in the embedded table, where "SP"
// gives "35". Without a company or a known state there is no code; the preview then shows no
// access key and documentoXml throws.
std::optional<QString> NfeEmissaoEstado::codigoUfEmpresa() const {
  if (!empresa) return std::nullopt;
  if (!empresa->codigoUfIbge.trimmed().isEmpty()) return empresa->codigoUfIbge.trimmed();
  for (const auto& e : LocalidadesEmbutidas::estados())
    if (e.sigla.compare(empresa->uf.trimmed(), Qt::CaseInsensitive) == 0) return QString::number(e.codigoIbge);
  return std::nullopt;
}

// Fills what draft, preview and XML document have in common. The number, access key and any split
// address are left to the callers, which set them after this call.
void NfeEmissaoEstado::preencherDestinatarioDoc(FiscalDocumentoModel& d) const {
  d.ambiente = ambienteTexto();
  d.empresaId = empresa ? empresa->id : QString();
  d.modelo = QStringLiteral("55");
  d.serie = serieEfetiva();
  d.tipoEmissao = QStringLiteral("1");
  d.destinatarioCpfCnpj = nfeDigitosOuNada(cpfCnpj);
  // Digits alone would damage a CNPJ with letters: "12ABC34501DE35" would shrink to "123450135".
  // When the 14 characters differ from the digits, the canonical form with letters replaces the
  // value set above.
  if (const QString c = DocumentNormalizer::documentCharacters(cpfCnpj); c.size() == 14 && c != nfeDigitos(cpfCnpj))
    d.destinatarioCpfCnpj = DocumentNormalizer::normalizeCnpj(c);
  d.destinatarioNome = nfeNaoVazio(nome);
  // The whole address line goes into the street field here. documentoXml overwrites it with the
  // separate parts.
  d.destinatarioLogradouro = nfeNaoVazio(endereco);
  d.destinatarioMunicipio = nfeNaoVazio(municipio);
  d.destinatarioUf = ufDestinatario.isEmpty() ? std::nullopt : std::optional<QString>(ufDestinatario);
  d.destinatarioCep = nfeDigitosOuNada(cep);
  d.valorProdutosCentavos = totalProdutosCentavos();
  d.valorDescontoCentavos = totalDescontosCentavos();
  d.valorOutrosCentavos = totalAcrescimosCentavos();
  d.valorIcmsCentavos = nfeCentavos(totalIcms());
  d.valorTotalCentavos = totalNfeCentavos();
  d.modFrete = QStringLiteral("9");
  d.informacoesFisco = nfeNaoVazio(infFisco);
  d.informacoesContribuinte = nfeNaoVazio(infComplementares);
  d.indicadorPresenca = nfeCodigoDaOpcao(presencaComprador);
  d.consumidorFinal =
      nfeCodigoDaOpcao(consumidorFinal) == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
  d.indicadorIntermediador = nfeCodigoDaOpcao(indicadorIntermediador);
  d.itens = itensDocumento();
}

// Turns the screen lines into document lines and spreads the sale-level discount and surcharge
// over them, because the document states those amounts per line.
QList<FiscalDocumentoItemModel> NfeEmissaoEstado::itensDocumento() const {
  QList<FiscalDocumentoItemModel> r;
  QList<qint64> brutos;
  for (const auto& i : itens) brutos << i.brutoCentavos();
  // The gross values are passed in line order and the shares are read back by the same index, so
  // brutos must keep one entry for each line, zero-valued ones included.
  const QList<qint64> descontosVenda = FiscalItensVendaService::ratear(descontoVendaCentavos, brutos);
  const QList<qint64> acrescimosVenda = FiscalItensVendaService::ratear(acrescimoVendaCentavos, brutos);
  for (int p = 0; p < itens.size(); ++p) {
    const NfeItemUi& i = itens[p];
    FiscalDocumentoItemModel m;
    m.numeroItem = p + 1;
    m.documentoFiscalId = QString();
    m.produtoId = i.produtoId.value_or(i.id);
    m.codigoProduto = i.codigo;
    m.descricao = i.descricao;
    m.ncm = i.ncm;
    m.cfop = i.cfop;
    m.unidadeComercial = i.unidade;
    m.unidadeTributavel = i.unidade;
    m.quantidadeComercial = i.quantidade;
    m.quantidadeTributavel = i.quantidade;
    m.valorUnitarioComercialCentavos = i.precoUnitarioCentavos();
    m.valorUnitarioTributavelCentavos = i.precoUnitarioCentavos();
    m.valorTotalBrutoCentavos = i.brutoCentavos();
    // The line's own discount plus its share of the sale's. Dropping either part would make the
    // lines disagree with the discount total in the document's header.
    m.valorDescontoCentavos = i.descontoCentavos() + descontosVenda.at(p);
    m.valorAcrescimoCentavos = i.acrescimoCentavos() + acrescimosVenda.at(p);
    m.origem = i.origem;
    m.csosnCstIcms = i.csosnCstIcms;
    m.aliquotaIcms = i.aliquotaIcmsEfetiva();
    m.cstPis = i.cstPis;
    m.aliquotaPis = i.aliquotaPis;
    m.cstCofins = i.cstCofins;
    m.aliquotaCofins = i.aliquotaCofins;
    r << m;
  }
  return r;
}

// Takes the result of an emission and decides what the next montarEmissao may do: refuse because
// the note is authorised, correct the same document, or start a new one.
void NfeEmissaoEstado::registrarDesfecho(const ResultadoEmissaoDocumentoFiscal& r) {
  // Cleared first, so each early return below leaves no id from an earlier attempt behind.
  documentoEmCorrecaoId.reset();
  // The value 0 means "authorised, number unknown", and it still blocks another emission because
  // montarEmissao tests for presence. Nothing here clears it, so a later failed result does not
  // reopen the page.
  if (r.autorizado) numeroAutorizado = r.documento && r.documento->numero > 0 ? r.documento->numero : 0;
  if (r.autorizado || !r.documento || r.documento->id.isEmpty() || r.documento->numero <= 0) return;
  const FiscalDocumentoModel& d = *r.documento;
  using S = StatusDocumentoFiscal;
  // a spent number (denied, cancelled, voided, or held by the authority under another key) is not sent again
  if (d.statusFiscal == S::autorizado || d.statusFiscal == S::denegado || d.statusFiscal == S::cancelado ||
      d.statusFiscal == S::inutilizado || d.statusFiscal == S::rascunho)
    return;
  // The code may be in either field, so both are compared. A document rejected with 539 starts
  // afresh next time, while one rejected with another code is kept for correction.
  const auto c539 = [](const std::optional<QString>& c) { return c.value_or(QString()) == QLatin1String("539"); };
  if (d.statusFiscal == S::rejeitado && (c539(d.cstatRejeicao) || c539(d.cstat))) return;
  documentoEmCorrecaoId = d.id;
}

// Condenses the editable state into one text, so comparing two results shows whether something was
// edited. A new editable field has to be added here to be noticed. codigoMunicipio is not part of
// it, so montarEmissao filling that code does not look like an edit.
QString NfeEmissaoEstado::retratoDaEdicao() const {
  QStringList r{modelo,
                finalidade,
                tipoOperacao,
                serie,
                dataEmissao,
                dataSaida,
                indicadorPagamento,
                presencaComprador,
                consumidorFinal,
                indicadorIntermediador,
                cfopPadrao,
                naturezaSelecionada ? naturezaSelecionada->id : QString(),
                formaPagamentoSelecionada ? formaPagamentoSelecionada->id : QString(),
                clienteSelecionado ? clienteSelecionado->id : QString(),
                infComplementares,
                infFisco,
                cpfCnpj,
                nome,
                ie,
                indicadorIe,
                endereco,
                municipio,
                ufDestinatario,
                uf,
                cep,
                email,
                telefone,
                modalidadeFrete,
                transpCnpjCpf,
                transpRazaoSocial,
                transpIe,
                transpEndereco,
                transpMunicipio,
                transpUf,
                transpPlaca,
                transpRntrc,
                transpQtdVolumes,
                transpEspecie,
                transpMarca,
                transpNumeracao,
                transpPesoLiquido,
                transpPesoBruto,
                frete,
                seguro};
  // Seventeen significant digits tell any two different doubles apart; with two decimals, a change
  // from 1.001 to 1.002 would go unnoticed.
  const auto numero = [](double v) { return QString::number(v, 'g', 17); };
  for (const NfeItemUi& i : itens)
    r << i.id << i.produtoId.value_or(QString()) << i.codigo << i.codigoBarras.value_or(QString()) << i.descricao
      << i.ncm << i.cest.value_or(QString()) << i.cfop << i.unidade << numero(i.quantidade) << numero(i.valorUnitario)
      << numero(i.desconto) << numero(i.acrescimo) << i.origem << i.csosnCstIcms << numero(i.aliquotaIcms) << i.cstPis
      << numero(i.aliquotaPis) << i.cstCofins << numero(i.aliquotaCofins) << i.cstIpi.value_or(QString())
      << numero(i.aliquotaIpi);
  // a unit separator between the parts: no text typed on the page moves one part into the next
  return r.join(QChar(0x1F));
}

// A draft has number 0 and no access key, which keeps it apart from the preview and XML documents,
// where number 1 stands in for the real one.
FiscalDocumentoModel NfeEmissaoEstado::documentoRascunho() const {
  FiscalDocumentoModel d;
  preencherDestinatarioDoc(d);
  d.numero = 0;
  d.chaveAcesso = QString();
  d.statusFiscal = StatusDocumentoFiscal::rascunho;
  return d;
}

FiscalDocumentoModel NfeEmissaoEstado::documentoPreVisualizacao() const {
  FiscalDocumentoModel d;
  preencherDestinatarioDoc(d);
  d.numero = 1;
  // The preview must open even when the key cannot be made, so a missing state code or an
  // exception leaves the key empty. documentoXml, in contrast, lets the failure reach its caller.
  try {
    const std::optional<QString> cuf = codigoUfEmpresa();
    d.chaveAcesso = cuf && empresa ? FiscalChaveAcessoHelper::gerarChaveAcesso(
                                         empresa->cnpj, *cuf, QDateTime::currentDateTime(), QStringLiteral("55"), 1,
                                         serieEfetiva(), QStringLiteral("1"))
                                   : QString();
  } catch (const std::exception&) {
    d.chaveAcesso = QString();
  }
  // The carrier fields get the same cleaning as in montarEmissao, so the preview shows what would
  // be sent. A change to one of the two blocks belongs in the other as well.
  d.transpCnpjCpf = nfeDigitosOuNada(transpCnpjCpf);
  d.transpRazaoSocial = nfeNaoVazio(transpRazaoSocial);
  d.transpIe = nfeNaoVazio(transpIe);
  d.transpEndereco = nfeNaoVazio(transpEndereco);
  d.transpMunicipio = nfeNaoVazio(transpMunicipio);
  d.transpRntrc = nfeNaoVazio(transpRntrc);
  d.transpEspecie = nfeNaoVazio(transpEspecie);
  d.transpMarca = nfeNaoVazio(transpMarca);
  d.transpNumeracao = nfeNaoVazio(transpNumeracao);
  d.transpUf = nfeNaoVazio(transpUf);
  QString placa = transpPlaca.trimmed().toUpper();
  placa.remove(QLatin1Char('-'));
  d.transpPlaca = nfeNaoVazio(placa);
  if (d.transpPlaca) d.transpUfVeiculo = nfeNaoVazio(transpUf);
  bool okVol = false;
  const qint64 vol = nfeDigitos(transpQtdVolumes).toLongLong(&okVol);
  if (okVol) d.transpQtdVolumes = vol;
  if (auto pl = nfeLerNumero(transpPesoLiquido)) d.transpPesoLiquido = *pl;
  if (auto pb = nfeLerNumero(transpPesoBruto)) d.transpPesoBruto = *pb;
  return d;
}

// Stricter than the preview: a refused kind of note or an unknown company state throws
// AppException with a text for the user, since an XML without a valid key has no use.
FiscalDocumentoModel NfeEmissaoEstado::documentoXml() const {
  if (const std::optional<QString> recusa = recusaDoTipoDeNota()) throw AppException(*recusa);
  FiscalDocumentoModel d;
  preencherDestinatarioDoc(d);
  d.numero = 1;
  // the XML's address needs its parts: the street, number and district of the address line
  const NfePartesEndereco partes = nfePartesEndereco(endereco);
  d.destinatarioLogradouro = nfeNaoVazio(partes.logradouro);
  d.destinatarioNumero = partes.numero;
  d.destinatarioBairro = partes.bairro;
  d.destinatarioCodigoMunicipio = nfeNaoVazio(codigoMunicipio);
  const std::optional<QString> cuf = codigoUfEmpresa();
  // This test also covers a missing company, because codigoUfEmpresa returns no value without one.
  // The access to empresa->cnpj below depends on it.
  if (!cuf) throw AppException(QStringLiteral("a UF da empresa emitente não está configurada."));
  // Model, number, series and emission type are part of the key, so they must equal the values
  // already placed in the document: "55", 1, serieEfetiva() and "1".
  d.chaveAcesso = FiscalChaveAcessoHelper::gerarChaveAcesso(
      empresa->cnpj, *cuf, QDateTime::currentDateTime(), QStringLiteral("55"), 1, serieEfetiva(), QStringLiteral("1"));
  return d;
}
