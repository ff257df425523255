/*
 * Moves a payment method between its stored model and an editing form that holds numbers as text,
 * and supplies the choice lists, search, counts and notes shown around it. deForma fills the form
 * from a model, escolherTipo adjusts the fields that depend on the type, and construir turns the
 * form back into a model. salvar puts the checks before construir and hands the result to the
 * writer it receives, so nothing here touches storage itself. Surcharge and operator fee are
 * doubles whose unit, percent or reais, depends on the value type kept beside them.
 */
#include "services/financeiro/forma_pagamento_edicao.h"

#include <cmath>

#include "core/utils/currency_formatter.h"
#include "core/utils/mask_utils.h"
#include "core/utils/uuid_util.h"
#include "models/tipo_forma_pagamento.h"

namespace FormaPagamentoEdicao {

namespace {

const QString kPercentual = QStringLiteral("PERCENTUAL");

// Exact, case-sensitive match on the keys of tipos(); deForma uses it to decide whether a stored
// type can be shown as it is.
bool ehTipoDoFormulario(const QString& tipo) {
  for (const Opcao& o : tipos())
    if (o.chave == tipo) return true;
  return false;
}

// The number as the list's notes write it: fixed decimals, the Brazilian way.
QString numeroDaNota(double valor, const QString& tipo) {
  // Rounds instead of cutting when going to centavos: 0.29 * 100 is 28.999999999999996 as a
  // double, and a cast would show 28 centavos.
  return tipo == kPercentual ? MaskUtils::formatarQuantidade(valor, 1) + QStringLiteral("%")
                             : CurrencyFormatter::formatCentavos(std::llround(valor * 100.0));
}

}  // namespace

// The keys are what goes into the model's type and what other functions here compare against, so
// renaming one detaches the records already stored under it. The list is built on first use and
// the reference stays valid afterwards.
const QList<Opcao>& tipos() {
  static const QList<Opcao> v{
      {"DINHEIRO", QStringLiteral("Dinheiro (Espécie)")},      {"PIX", QStringLiteral("PIX")},
      {"CARTAO_DEBITO", QStringLiteral("Cartão de Débito")},   {"CARTAO_CREDITO", QStringLiteral("Cartão de Crédito")},
      {"VALE", QStringLiteral("Vale Alimentação / Refeição")}, {"CREDITO_LOJA", QStringLiteral("Crédito Loja / Fiado")},
      {"OUTROS", QStringLiteral("Outros / Convênio")}};
  return v;
}

const QList<Opcao>& icones() {
  static const QList<Opcao> v{{"payments", QStringLiteral("Dinheiro")},
                              {"pix", QStringLiteral("PIX")},
                              {"credit_card", QStringLiteral("Cartão Débito")},
                              {"credit_score", QStringLiteral("Cartão Crédito")},
                              {"card_giftcard", QStringLiteral("Vale / Voucher")},
                              {"account_balance", QStringLiteral("Banco / Ted")},
                              {"calendar_month", QStringLiteral("A Prazo / Fiado")},
                              {"qr_code", QStringLiteral("QR Code")},
                              {"more_horiz", QStringLiteral("Outros")}};
  return v;
}

const QStringList& cores() {
  static const QStringList v{"#16A34A", "#0D9488", "#2563EB", "#7C3AED", "#EA580C", "#DC2626", "#475569", "#0284C7"};
  return v;
}

// Only "PERCENTUAL" is ever tested; any other value type is read and written as an amount in
// reais.
const QList<Opcao>& tiposValor() {
  static const QList<Opcao> v{{"PERCENTUAL", QStringLiteral("Percentual (%)")},
                              {"VALOR_FIXO", QStringLiteral("Valor Fixo (R$)")}};
  return v;
}

// Keys must stay upper case, since deForma compares them with the upper-cased stored name. "OUTRA"
// is the one that makes construir take the free-text name.
const QList<Opcao>& operadoras() {
  static const QList<Opcao> v{{"STONE", QStringLiteral("Stone")},
                              {"PAGBANK", QStringLiteral("PagBank / PagSeguro")},
                              {"MERCADO_PAGO", QStringLiteral("Mercado Pago (Point)")},
                              {"CIELO", QStringLiteral("Cielo")},
                              {"REDE", QStringLiteral("Rede")},
                              {"GETNET", QStringLiteral("Getnet")},
                              {"SAFRAPAY", QStringLiteral("SafraPay")},
                              {"SUMUP", QStringLiteral("SumUp")},
                              {"OUTRA", QStringLiteral("Outra Operadora")}};
  return v;
}

const QList<Opcao>& modalidades() {
  static const QList<Opcao> v{{"DEBITO", QStringLiteral("Cartão de Débito")},
                              {"CREDITO_VISTA", QStringLiteral("Crédito à Vista")},
                              {"CREDITO_PARCELADO", QStringLiteral("Crédito Parcelado")},
                              {"PIX", QStringLiteral("PIX")},
                              {"OUTROS", QStringLiteral("Outros")}};
  return v;
}

Formulario paraNova() { return Formulario{}; }

QString textoDoValor(double valor, const QString& tipo) {
  // Written as a negation so that NaN, like zero and negatives, gives an empty field.
  if (!(valor > 0)) return {};
  if (tipo == kPercentual) return MaskUtils::formatarPercentual(valor);
  return CurrencyFormatter::formatCentavos(std::llround(valor * 100), false);
}

// Inverse of textoDoValor. A percentage accepts comma or point as the decimal mark: "2,5" gives
// 2.5, while "1.234,5" becomes "1.234.5", cannot be read and gives 0.
double lerValor(const QString& texto, const QString& tipo) {
  const QString t = texto.trimmed();
  if (tipo == kPercentual) {
    bool ok = false;
    const double v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
  }
  return static_cast<double>(CurrencyFormatter::parseToCentavos(t)) / 100.0;
}

Formulario deForma(const FormaPagamentoModel& f) {
  Formulario form;
  form.nome = f.nome;
  // A type outside tipos() is shown as OUTROS, and saving the form stores OUTROS. The fiscal code
  // below still derives from the original type when none was kept.
  form.tipo = ehTipoDoFormulario(f.tipo) ? f.tipo : QStringLiteral("OUTROS");
  form.codigoFiscal = f.codigoFiscalSefaz.trimmed().isEmpty() ? FormaPagamentoModel::determinarCodigoFiscalSefaz(f.tipo)
                                                              : f.codigoFiscalSefaz;
  form.icone = f.icone;
  form.cor = f.corHex;
  form.atalho = f.atalhoTeclado.value_or(QString());
  form.ordem = QString::number(f.ordem);
  form.permiteTroco = f.permiteTroco;
  // Store-credit types force the customer requirement on even if the record has it off, so the
  // next save records it as on.
  form.exigeCliente = f.exigeCliente || TipoFormaPagamento::isCrediarioOuFiado(f.tipo);
  form.ativo = f.ativo;
  form.usarVenda = f.usarVenda;
  form.usarCompra = f.usarCompra;
  form.acrescimoAtivo = f.acrescimoAtivo;
  form.tipoAcrescimo = f.tipoAcrescimo;
  form.acrescimo = textoDoValor(f.acrescimoValor, f.tipoAcrescimo);
  form.taxaOperadoraAtiva = f.taxaOperadoraAtiva;
  const QString operadora = f.operadoraNome.value_or(QString()).trimmed();
  if (operadora.isEmpty()) {
    form.operadora = QStringLiteral("STONE");
  } else {
    // Starts as a free-text operator and switches to a listed one on a match: "cielo" selects
    // CIELO and clears the text. The "Outra" that construir writes for a blank name matches the
    // key OUTRA, so it reopens with the text blank.
    form.operadora = QStringLiteral("OUTRA");
    form.outraOperadora = operadora;
    for (const Opcao& o : operadoras())
      if (o.chave == operadora.toUpper()) {
        form.operadora = o.chave;
        form.outraOperadora.clear();
      }
  }
  // A kept modality wins; otherwise it follows the stored type, not the one the form may have
  // replaced with OUTROS.
  if (f.modalidadeTaxa && !f.modalidadeTaxa->isEmpty())
    form.modalidade = *f.modalidadeTaxa;
  else if (f.tipo == QLatin1String("CARTAO_CREDITO"))
    form.modalidade = QStringLiteral("CREDITO_VISTA");
  else if (f.tipo == QLatin1String("CARTAO_DEBITO"))
    form.modalidade = QStringLiteral("DEBITO");
  else
    form.modalidade = QStringLiteral("OUTROS");
  form.tipoTaxaOperadora = f.tipoTaxaOperadora;
  form.taxaOperadora = textoDoValor(f.taxaOperadoraValor, f.tipoTaxaOperadora);
  form.diasRecebimento = QString::number(f.diasRecebimento);
  form.taxasParcelamento = f.taxasParcelamentoJson.value_or(QString());
  return form;
}

// Must run on a type change so the fiscal code follows it. The SEFAZ entry is dropped because
// construir prefers it over codigoFiscal, and a leftover one would bring back the old type's code.
// The two flags are only switched on here; leaving DINHEIRO does not switch change off.
void escolherTipo(Formulario& form, const QString& tipo) {
  form.tipo = tipo;
  form.codigoFiscal = FormaPagamentoModel::determinarCodigoFiscalSefaz(tipo);
  form.meioSefaz.reset();  // the caller reads the entry of the new code
  if (tipo == QLatin1String("DINHEIRO")) form.permiteTroco = true;
  if (tipo == QLatin1String("CREDITO_LOJA") || TipoFormaPagamento::isCrediarioOuFiado(tipo)) form.exigeCliente = true;
}

// An empty optional means the name is acceptable; salvar relies on the same test.
std::optional<QString> erroNome(const QString& nome) {
  if (nome.trimmed().isEmpty()) return QStringLiteral("Nome é obrigatório");
  return std::nullopt;
}

// With editada, the id, creation time and version carry over; without it the model gets a new id,
// agora and version 1. Does no validation of its own: unreadable numbers fall back to defaults, so
// salvar checks first.
FormaPagamentoModel construir(const Formulario& form, const std::optional<FormaPagamentoModel>& editada,
                              const QDateTime& agora) {
  FormaPagamentoModel f;
  f.id = editada ? editada->id : UuidUtil::v7();
  f.nome = form.nome.trimmed();
  f.tipo = form.tipo;
  f.icone = form.icone;
  f.corHex = form.cor;
  f.permiteTroco = form.permiteTroco;
  f.exigeCliente = form.exigeCliente;
  const QString atalho = form.atalho.trimmed();
  // A blank shortcut is stored as absent, not as an empty string; deForma turns it back into empty
  // text.
  f.atalhoTeclado = atalho.isEmpty() ? std::nullopt : std::optional<QString>(atalho);
  f.ativo = form.ativo;
  f.usarVenda = form.usarVenda;
  f.usarCompra = form.usarCompra;
  bool ok = false;
  const int ordem = form.ordem.trimmed().toInt(&ok);
  f.ordem = ok ? ordem : 0;

  f.acrescimoAtivo = form.acrescimoAtivo;
  f.tipoAcrescimo = form.tipoAcrescimo;
  // An inactive surcharge stores 0 whatever text the field still holds.
  f.acrescimoValor = form.acrescimoAtivo ? lerValor(form.acrescimo, form.tipoAcrescimo) : 0;
  f.tipoTaxa = form.acrescimoAtivo ? QStringLiteral("ACRESCIMO") : QStringLiteral("NENHUMA");
  // Repeats the surcharge only when it is a percentage: 2.5 percent puts 2.5 in both fields, while
  // 2.5 reais leaves this one at 0.
  f.taxaPercentual = form.acrescimoAtivo && form.tipoAcrescimo == kPercentual ? f.acrescimoValor : 0;

  f.taxaOperadoraAtiva = form.taxaOperadoraAtiva;
  f.tipoTaxaOperadora = form.tipoTaxaOperadora;
  f.taxaOperadoraValor = form.taxaOperadoraAtiva ? lerValor(form.taxaOperadora, form.tipoTaxaOperadora) : 0;
  // Operator, modality and instalment rates are copied only while the fee is active; otherwise
  // they keep the defaults of a fresh model.
  if (form.taxaOperadoraAtiva) {
    if (form.operadora == QLatin1String("OUTRA")) {
      const QString nome = form.outraOperadora.trimmed();
      f.operadoraNome = nome.isEmpty() ? QStringLiteral("Outra") : nome;
    } else {
      f.operadoraNome = form.operadora;
    }
    f.modalidadeTaxa = form.modalidade;
    const QString parcelas = form.taxasParcelamento.trimmed();
    if (!parcelas.isEmpty()) f.taxasParcelamentoJson = parcelas;
  }
  const int dias = form.diasRecebimento.trimmed().toInt(&ok);
  // The fallback applies only to unreadable text, so a typed "0" stays 0. "CREDIT" matches both
  // CARTAO_CREDITO and CREDITO_LOJA, which get 30 days; the other types get 1.
  f.diasRecebimento = ok ? dias : (form.tipo.contains(QLatin1String("CREDIT")) ? 30 : 1);

  // Code and id are taken from the same entry so that they agree.
  if (form.meioSefaz) {
    f.codigoFiscalSefaz = form.meioSefaz->codigo;
    f.meioPagamentoSefazId = form.meioSefaz->id;
  } else {
    f.codigoFiscalSefaz = form.codigoFiscal;
    if (editada) f.meioPagamentoSefazId = editada->meioPagamentoSefazId;
  }
  f.criadoEm = editada ? editada->criadoEm : agora;
  f.version = editada ? editada->version : 1;  // the save writes over the version shown
  return f;
}

Resultado salvar(const Formulario& form, const std::optional<FormaPagamentoModel>& editada,
                 const std::function<bool(const QString&, const QString&)>& permitir,
                 const std::function<bool(const FormaPagamentoModel&)>& gravar, const QDateTime& agora) {
  // The first failing check decides the result: name, then permission, then purpose. permitir is
  // therefore not called for a blank name, and gravar runs only once all three pass.
  if (erroNome(form.nome)) return Resultado::nomeObrigatorio;
  const bool ok = editada ? permitir(QStringLiteral("editar"), QStringLiteral("editar formas de pagamento"))
                          : permitir(QStringLiteral("incluir"), QStringLiteral("cadastrar formas de pagamento"));
  if (!ok) return Resultado::semPermissao;
  if (!temFinalidade(form)) return Resultado::semFinalidade;
  return gravar(construir(form, editada, agora)) ? Resultado::salvo : Resultado::falhou;
}

// Matches the name or the type key, ignoring case, so "credito" finds a CARTAO_CREDITO method
// whatever its name. The search text is not trimmed, and the order of the list is kept.
QList<FormaPagamentoModel> filtrar(const QList<FormaPagamentoModel>& formas, const QString& busca) {
  if (busca.isEmpty()) return formas;
  const QString termo = busca.toLower();
  QList<FormaPagamentoModel> out;
  for (const FormaPagamentoModel& f : formas)
    if (f.nome.toLower().contains(termo) || f.tipo.toLower().contains(termo)) out << f;
  return out;
}

// Inactive methods count only in the total. One active method may count for both sales and
// purchases, so two active ones used for both give ativas 2, vendas 2 and compras 2.
Totais totais(const QList<FormaPagamentoModel>& formas) {
  Totais t;
  for (const FormaPagamentoModel& f : formas) {
    ++t.total;
    if (!f.ativo) continue;
    ++t.ativas;
    t.vendas += f.usarVenda ? 1 : 0;
    t.compras += f.usarCompra ? 1 : 0;
  }
  return t;
}

// An empty string means there is no note to show: surcharge off, or its value not above zero.
QString notaAcrescimo(const FormaPagamentoModel& f) {
  if (!f.acrescimoAtivo || !(f.acrescimoValor > 0)) return {};
  return QStringLiteral("Acréscimo: +") + numeroDaNota(f.acrescimoValor, f.tipoAcrescimo);
}

// The operator appears as stored, so a listed one shows its key, "(STONE)", not its label.
QString notaTaxaOperadora(const FormaPagamentoModel& f) {
  if (!f.taxaOperadoraAtiva || !(f.taxaOperadoraValor > 0)) return {};
  QString nota = QStringLiteral("Taxa Op: ") + numeroDaNota(f.taxaOperadoraValor, f.tipoTaxaOperadora);
  const QString operadora = f.operadoraNome.value_or(QString()).trimmed();
  if (!operadora.isEmpty()) nota += QStringLiteral(" (") + operadora + QStringLiteral(")");
  return nota;
}

}  // namespace FormaPagamentoEdicao
