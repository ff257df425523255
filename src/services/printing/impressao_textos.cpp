// The receipt and voucher texts, in the receipt markup, laid out for the paper's columns.
#include "services/printing/impressao_service.h"

#include <QRegularExpression>

#include "core/audit/audit_context.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/mask_utils.h"
#include "services/terminal/terminal_service.h"

namespace {

// Heads the on-account receipt and stands in for the trade name on a PIX charge when none is
// configured.
const QString kProduto = QStringLiteral("BALCORA");

// Folding replaces one character by one, so a text keeps its length and the column arithmetic
// holds whether it is folded before or after being measured.
QString acentos(const QString& s) { return ImpressaoService::_removerAcentos(s); }
QString dinheiro(qint64 c) { return CurrencyFormatter::formatCentavos(c); }
QString qtd(double q) { return CurrencyFormatter::formatQuantity(q); }
// A negative count gives an empty string, so callers can pass a computed gap without checking it
// first.
QString espacos(qsizetype n) { return QString(n > 0 ? n : 0, QLatin1Char(' ')); }
// Pads to at least two digits: item 1 prints as "01", item 12 as "12", and item 100 takes three
// characters.
QString numeroItem(int i) { return QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')); }
// Missing, empty and spaces-only values all count as blank, so each gets the same fallback and
// none prints a label with nothing after it.
bool textoBranco(const std::optional<QString>& s) { return !s || s->trimmed().isEmpty(); }

// Layout of one text at W columns; tags do not count towards a line's length.
struct Layout {
  // Columns of the paper in normal-size characters. It comes from the settings in some receipts
  // and is fixed at 48 or 32 in others.
  int w;

  // Matches just tags made of capitals and underscores, such as <<BOLD_ON>>. A tag with a colon
  // and data, like the QR code's, stays in the text and would be counted, so that line must not be
  // laid out in columns.
  static QString cleanTags(const QString& s) {
    static const QRegularExpression re(QStringLiteral("<<[A-Z_]+>>"));
    QString out = s;
    return out.remove(re);
  }
  static qsizetype visivel(const QString& s) { return cleanTags(s).size(); }

  // Only the left side is padded: 20 visible characters at 44 columns get 12 spaces in front. A
  // text as wide as the paper or wider is returned whole, not cut.
  QString centro(const QString& s) const {
    const qsizetype l = visivel(s);
    return l < w ? espacos((w - l) / 2) + s : s;
  }
  // Unlike centro, this measures the raw string and cuts it at the paper's width. Tags would be
  // counted and could be cut in half, so callers put them around the result and not inside the
  // argument.
  QString centroCorte(const QString& s) const {
    const qsizetype l = s.size();
    return l < w ? espacos((w - l) / 2) + s : s.left(w);
  }
  // Pushes the two texts to opposite edges: at 44 columns, 9 characters on the left and 8 on the
  // right leave a gap of 27. When no gap is left they are joined by a single space, and the line
  // runs past the width instead of losing part of a value.
  QString row(const QString& esquerda, const QString& direita) const {
    const qsizetype gap = w - visivel(esquerda) - visivel(direita);
    return gap > 0 ? esquerda + espacos(gap) + direita : esquerda + QLatin1Char(' ') + direita;
  }
  // Builds an inverse bar. The padding goes inside the tags so that the bar spans the line and not
  // just the words, and tags in the text are dropped so that they cannot end the inversion early.
  QString reverseBanner(const QString& texto, bool big = false) const {
    const QString limpo = cleanTags(texto);
    // A big character takes two columns, so just half as many fit. At 44 columns the span is 22,
    // and "VENDA CANCELADA" (15 characters) gets 7 spaces, 3 before and 4 after.
    const int span = big ? w / 2 : w;
    // The lower bound of 0 covers a text longer than the span: it gets no padding and is not cut.
    const qsizetype pad = std::clamp<qsizetype>(span - limpo.size(), 0, span);
    const QString meio = espacos(pad / 2) + limpo + espacos(pad - pad / 2);
    return big ? QStringLiteral("<<REVERSE_ON>><<BIG_ON>>") + meio + QStringLiteral("<<BIG_OFF>><<REVERSE_OFF>>")
               : QStringLiteral("<<REVERSE_ON>>") + meio + QStringLiteral("<<REVERSE_OFF>>");
  }
  // These rules do more than separate blocks: isTextoLargo looks for a run of 44 "=" to choose the
  // wide logos. At 44 columns this line supplies it, which outweighs the long runs of "-" in the
  // same receipt. Changing the character or the length can change the logo size.
  QString duplo() const { return QString(w, QLatin1Char('=')); }
  QString simples() const { return QString(w, QLatin1Char('-')); }
};

// Lines joined with one line feed after each.
struct Texto {
  // Lines are kept without their line feed; str() adds it. An element should therefore be one
  // printed line.
  QStringList linhas;
  Texto& operator<<(const QString& l) {
    linhas << l;
    return *this;
  }
  // Each empty element becomes one bare line feed, used as room for signatures and to feed the
  // paper at the end of a receipt.
  void vazias(int n) {
    for (int i = 0; i < n; ++i) linhas << QString();
  }
  // The last line gets its line feed too, since join only puts them between lines. With no lines
  // the result is empty, not a lone line feed.
  QString str() const { return linhas.isEmpty() ? QString() : linhas.join(QLatin1Char('\n')) + QLatin1Char('\n'); }
};

// Trade name first, then legal name, then the establishment's name. The result may be empty when
// none of the three is filled in.
QString nomeEmpresa(const ConfiguracaoImpressao& c) {
  if (!c.nomeFantasia.isEmpty()) return c.nomeFantasia;
  if (!c.razaoSocial.isEmpty()) return c.razaoSocial;
  return c.nomeEstabelecimento;
}

}  // namespace

QString ImpressaoService::nomeAdquirente(PaymentProviderType p) { return PaymentProviderTypeTexto::nomeExibicao(p); }

namespace {

// On-account payments are recognised by words in the name, ignoring case, so "Fiado 30 dias"
// counts. A payment method whose name has none of these words is listed among the other forms and
// left out of the amount owed.
bool isPagamentoPrazo(const VendaPagamentoModel& p) {
  const QString n = p.formaPagamentoNome.toUpper();
  return n.contains(QLatin1String("FIADO")) || n.contains(QLatin1String("CREDITO LOJA")) ||
         n.contains(QLatin1String("CREDIARIO"));
}

// Each mark is four characters, some padded with a space, so that the times and descriptions after
// them line up on the cash summary. Refunds and reversals share one mark.
QString marcaMovimento(TipoMovimentacaoCaixa t) {
  switch (t) {
    case TipoMovimentacaoCaixa::SANGRIA:
      return QStringLiteral("SANG");
    case TipoMovimentacaoCaixa::DEVOLUCAO:
    case TipoMovimentacaoCaixa::ESTORNO:
      return QStringLiteral("DEV ");
    case TipoMovimentacaoCaixa::SUPRIMENTO:
      return QStringLiteral("SUPR");
    case TipoMovimentacaoCaixa::PAGAMENTO:
      return QStringLiteral("PAG ");
    case TipoMovimentacaoCaixa::RECEBIMENTO:
      return QStringLiteral("REC ");
    // Leaves the switch for the shared return below, which also serves a value that no case names.
    case TipoMovimentacaoCaixa::AJUSTE:
      break;
  }
  return QStringLiteral("AJUS");
}

const QString kHoraSegundos = QStringLiteral("dd/MM/yyyy HH:mm:ss");

}  // namespace

// The name stored with the sale wins, so a copy printed later by someone else still shows who made
// the sale. Then comes the name passed in, and last the user of the current audit context.
QString ImpressaoService::operadorPadrao(const VendaModel& venda, const std::optional<QString>& nomeOperador) const {
  if (!textoBranco(venda.usuarioNome)) return *venda.usuarioNome;
  if (!textoBranco(nomeOperador)) return *nomeOperador;
  return AuditContext::current().usuarioNome();
}

// Follows the same idea as operadorPadrao: the terminal stored with the sale, then this computer's
// registered name, then a generic "PDV", so the field is not left empty.
QString ImpressaoService::terminalPadrao(const VendaModel& venda) const {
  if (!textoBranco(venda.terminalNome)) return *venda.terminalNome;
  if (const auto c = TerminalService::instance().computadorAtual(); c && !c->nome.trimmed().isEmpty()) return c->nome;
  return QStringLiteral("PDV");
}

// One layout serves three situations, chosen by the sale's status: draft, cancelled, or anything
// else, which prints as a completed sale. The two flags computed first select the banners, the
// total block, the payment title and the closing, so a new status has to be considered at each of
// those points.
QString ImpressaoService::formatarCupomVenda(
    const std::optional<QString>& clienteDocumento, const std::optional<QString>& clienteNome,
    const ConfiguracaoImpressao& config, const QString& formaPagamento, const QList<VendaItemModel>& itens,
    const std::optional<QString>& nomeOperador, const std::optional<QList<VendaPagamentoModel>>& pagamentos,
    qint64 trocoCentavos, qint64 valorRecebidoCentavos, const VendaModel& venda,
    const std::optional<ClienteModel>& cliente) const {
  const Layout L{config.larguraCupom()};
  // Exactly 44 columns selects the layout with product codes; any other width gets the compact
  // one.
  const bool largo = L.w == 44;
  // A suspended sale counts as a draft as well. The two differ just in the status row below.
  const bool rascunho = venda.status == StatusVenda::EM_ABERTO || venda.status == StatusVenda::SUSPENSA;
  const bool cancelada = venda.status == StatusVenda::CANCELADA;
  Texto t;
  t << QStringLiteral("<<LOGO_HEADER>>");
  t << L.centro(nomeEmpresa(config).toUpper());
  if (!config.cnpjCpf.isEmpty()) t << L.centro(MaskUtils::formatarComRotulo(config.cnpjCpf));
  if (!config.inscricaoEstadual.isEmpty()) t << L.centro(QStringLiteral("IE: ") + config.inscricaoEstadual);
  if (!config.endereco.isEmpty()) t << L.centro(config.endereco);
  if (!config.telefone.isEmpty()) t << L.centro(QStringLiteral("Tel: ") + MaskUtils::formatarTelefone(config.telefone));
  t << L.duplo();
  if (rascunho) {
    t << L.reverseBanner(QStringLiteral("VENDA EM RASCUNHO"), true)
      << L.reverseBanner(QStringLiteral("DOCUMENTO SEM VALOR FISCAL"))
      << L.reverseBanner(QStringLiteral("VENDA NAO FINALIZADA NO PDV"));
  } else if (cancelada) {
    t << L.reverseBanner(QStringLiteral("VENDA CANCELADA"), true)
      << L.reverseBanner(QStringLiteral("DOCUMENTO SEM VALOR FISCAL"))
      << L.reverseBanner(QStringLiteral("CUPOM ANULADO NO SISTEMA"));
  } else {
    t << L.centro(QStringLiteral("DOCUMENTO NAO FISCAL")) << L.centro(QStringLiteral("COMPROVANTE DE VENDA"));
  }
  t << L.duplo();
  // A sale that has no number yet is identified by its id.
  const QString numero = venda.numeroVenda.isEmpty() ? venda.id : venda.numeroVenda;
  t << L.row(QStringLiteral("Venda: #") + numero, DateFormatter::formatDateTime(venda.dataHora));
  // The tags do not count in row's measurement, but the spaces inside them do; those form the
  // inverse margin around the words. A completed sale gets no status row.
  if (venda.status == StatusVenda::SUSPENSA)
    t << L.row(QStringLiteral("STATUS:"), QStringLiteral("<<REVERSE_ON>>  EM ESPERA (SUSPENSA)  <<REVERSE_OFF>>"));
  else if (venda.status == StatusVenda::EM_ABERTO)
    t << L.row(QStringLiteral("STATUS:"), QStringLiteral("<<REVERSE_ON>>  RASCUNHO (EM ABERTO)  <<REVERSE_OFF>>"));
  else if (cancelada)
    t << L.row(QStringLiteral("STATUS:"), QStringLiteral("<<REVERSE_ON>>  CANCELADA  <<REVERSE_OFF>>"));
  t << L.row(QStringLiteral("Operador: ") + operadorPadrao(venda, nomeOperador),
             QStringLiteral("Terminal: ") + terminalPadrao(venda));
  if (!textoBranco(venda.observacao)) t << QStringLiteral("Obs: ") + *venda.observacao;

  std::optional<QString> nome;
  // The first non-blank name wins: the one given for this print, then the customer's record, then
  // the one stored with the sale. Both branches of the conditional must be optionals, because the
  // braced list needs a single element type.
  for (const auto& n : {clienteNome, cliente ? std::optional<QString>(cliente->nome) : std::nullopt, venda.clienteNome})
    if (!textoBranco(n)) {
      nome = n->trimmed();
      break;
    }
  std::optional<QString> documento;
  // The document is looked up separately from the name and in the same order, so the two may come
  // from different sources.
  for (const auto& d : {clienteDocumento, cliente ? cliente->cpfCnpj : std::optional<QString>(), venda.clienteCpfCnpj})
    if (!textoBranco(d)) {
      documento = d->trimmed();
      break;
    }
  // Placeholder names for an unidentified buyer, compared in capitals and listed with and without
  // accents because the comparison runs before any folding.
  static const QStringList kAnonimos{QStringLiteral("CONSUMIDOR FINAL"), QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"),
                                     QStringLiteral("CONSUMIDOR NAO IDENTIFICADO"), QStringLiteral("CLIENTE PADRAO"),
                                     QStringLiteral("CLIENTE PADRÃO")};
  const bool anonimo = !nome || kAnonimos.contains(nome->toUpper());
  if (!anonimo) t << QStringLiteral("Cliente: ") + acentos(nome->toUpper());
  // Does not depend on the name: a buyer who stays anonymous but gave a document still gets it
  // printed.
  if (documento) {
    // letters kept: an alphanumeric CNPJ is 14 characters too
    const QString caracteres = DocumentNormalizer::documentCharacters(*documento);
    // The length decides the label: 14 characters print as CNPJ, and every other length as CPF.
    const QString rotulo = caracteres.size() == 14 ? QStringLiteral("CNPJ") : QStringLiteral("CPF");
    t << rotulo + QStringLiteral(" na Nota: ") + MaskUtils::formatarCpfCnpj(caracteres);
  }
  t << L.simples();

  if (largo) {
    t << L.row(QStringLiteral("ITEM CODIGO DESCRICAO"), QStringLiteral("QTD x UNIT    TOTAL")) << L.simples();
  } else {
    t << L.row(QStringLiteral("ITEM DESCRICAO"), QStringLiteral("TOTAL")) << L.simples();
  }
  // Adds up quantities, not lines: 2 units of one product and 0.5 of another print as a total of
  // 2.5.
  double quantidade = 0;
  for (int i = 0; i < itens.size(); ++i) {
    const VendaItemModel& it = itens[i];
    quantidade += it.quantidade;
    const QString descricao = acentos(it.descricaoProduto.toUpper());
    if (largo) {
      // The description is appended at its full length; this line is not fitted to the paper's
      // columns.
      t << numeroItem(i + 1) + QLatin1Char(' ') + it.codigoProduto + QLatin1Char(' ') + descricao;
      t << L.row(
          QStringLiteral("   ") + qtd(it.quantidade) + QStringLiteral(" x ") + dinheiro(it.precoUnitarioCentavos),
          dinheiro(it.totalCentavos));
      // Just the wide layout shows an item's discount; the compact one goes straight to the item's
      // total.
      if (it.descontoCentavos > 0)
        t << L.row(QStringLiteral("   Desconto item:"), QStringLiteral("- ") + dinheiro(it.descontoCentavos));
    } else {
      t << numeroItem(i + 1) + QLatin1Char(' ') + descricao;
      t << L.row(QStringLiteral("  ") + qtd(it.quantidade) + QLatin1Char('x') + dinheiro(it.precoUnitarioCentavos),
                 dinheiro(it.totalCentavos));
    }
  }
  t << L.simples();
  t << L.row(QStringLiteral("Qtd. Total de Itens:"), qtd(quantidade));
  t << L.row(QStringLiteral("Subtotal:"), dinheiro(venda.subtotalCentavos));
  if (venda.descontoCentavos > 0)
    t << L.row(QStringLiteral("Desconto:"), QStringLiteral("- ") + dinheiro(venda.descontoCentavos));
  if (venda.acrescimoCentavos > 0)
    t << L.row(QStringLiteral("Acrescimo:"), QStringLiteral("+ ") + dinheiro(venda.acrescimoCentavos));
  t << L.duplo();
  // Taken from the sale as stored. Nothing here recomputes it from the items, the discount or the
  // surcharge, so the receipt repeats the recorded figures.
  const qint64 total = venda.totalCentavos;
  // In a draft or a cancelled sale, row already fills the whole width, so reverseBanner adds no
  // padding and the bar spans the line exactly. A cancelled sale keeps its original amount on the
  // first row and shows zero as payable.
  if (rascunho) {
    t << L.row(QStringLiteral("TOTAL PREVISTO:"), dinheiro(total))
      << L.row(QStringLiteral("SITUACAO:"), QStringLiteral("<<REVERSE_ON>> RASCUNHO / NAO FINALIZADO <<REVERSE_OFF>>"))
      << L.reverseBanner(L.row(QStringLiteral("TOTAL A PAGAR:"), dinheiro(total)));
  } else if (cancelada) {
    t << L.row(QStringLiteral("VALOR DOS ITENS:"), dinheiro(total))
      << L.row(QStringLiteral("SITUACAO:"), QStringLiteral("<<REVERSE_ON>> CANCELADA <<REVERSE_OFF>>"))
      << L.reverseBanner(L.row(QStringLiteral("TOTAL A PAGAR:"), QStringLiteral("R$ 0,00")));
  } else {
    t << L.row(QStringLiteral("TOTAL A PAGAR:"), dinheiro(total));
  }
  t << L.duplo();
  t << (rascunho    ? QStringLiteral("PREVISAO DE PAGAMENTO (PENDENTE):")
        : cancelada ? QStringLiteral("PAGAMENTO (ESTORNADO):")
                    : QStringLiteral("FORMAS DE PAGAMENTO:"));
  // Both alternatives are existing lists, so this refers to one of them without copying. An empty
  // list passed in counts as none and gives way to the payments stored with the sale.
  const QList<VendaPagamentoModel>& lista = pagamentos && !pagamentos->isEmpty() ? *pagamentos : venda.pagamentos;
  for (const auto& p : lista)
    t << L.row(QStringLiteral("  - ") + acentos(p.formaPagamentoNome), dinheiro(p.valorCentavos));
  // With no payments in either list, the single description passed in is shown against the whole
  // total.
  if (lista.isEmpty()) t << L.row(QStringLiteral("  - ") + acentos(formaPagamento), dinheiro(total));
  // Zero means that no received amount was given, and an amount equal to the total would add
  // nothing. For a total of 5000 centavos and 10000 received, the row is printed and the change
  // follows it.
  if (valorRecebidoCentavos > 0 && valorRecebidoCentavos != total)
    t << L.row(QStringLiteral("  Valor Recebido:"), dinheiro(valorRecebidoCentavos));
  if (trocoCentavos > 0) t << L.row(QStringLiteral("  Troco:"), dinheiro(trocoCentavos));
  t << L.simples();
  // Drafts and cancelled sales repeat the warning at the foot in place of the thanks, so neither
  // end of the paper looks like a valid receipt. The configured message is ignored for them.
  if (rascunho || cancelada) {
    t << L.duplo()
      << L.reverseBanner(rascunho ? QStringLiteral("VENDA EM RASCUNHO") : QStringLiteral("VENDA CANCELADA"), true)
      << L.reverseBanner(QStringLiteral("ESTE CUPOM NAO POSSUI VALOR"))
      << L.reverseBanner(rascunho ? QStringLiteral("RETOME NO PDV PARA FINALIZAR")
                                  : QStringLiteral("PRODUTOS DEVOLVIDOS AO ESTOQUE"))
      << L.duplo();
  } else if (config.mensagemComprovante.isEmpty()) {
    t << L.centro(QStringLiteral("Obrigado pela preferencia!")) << L.centro(QStringLiteral("Volte Sempre!"));
  } else {
    t << L.centro(acentos(config.mensagemComprovante));
  }
  // This is the time of printing, from the service's clock; the sale's own date is in the row near
  // the top. The two differ on a later copy.
  t << L.simples() << QStringLiteral("<<LOGO_FOOTER>>") << L.centro(agora().toString(kHoraSegundos));
  t.vazias(5);
  return t.str();
}

// The paper the customer signs to acknowledge a debt. It splits the sale between what was paid by
// other means and what goes on account, then adds a declaration and a place for the signature.
QString ImpressaoService::formatarComprovanteVendaPrazo(
    const std::optional<ClienteModel>& cliente, const ConfiguracaoImpressao& config, const QList<VendaItemModel>& itens,
    const std::optional<QString>& nomeOperador, const QList<VendaPagamentoModel>& pagamentos,
    std::optional<qint64> valorPrazoCentavos, const VendaModel& venda) const {
  const Layout L{config.larguraCupom()};
  const bool largo = L.w == 44;
  Texto t;
  t << QStringLiteral("<<LOGO_HEADER>>") << L.centro(kProduto) << L.duplo();
  t << L.reverseBanner(QStringLiteral("COMPROVANTE DE VENDA A PRAZO"), largo);
  t << L.centro(QStringLiteral("DOCUMENTO COMERCIAL NAO FISCAL")) << L.duplo();
  const QString empresa = nomeEmpresa(config);
  t << L.centro(acentos(empresa.toUpper()));
  // The legal name gets its own line just when it differs from the name above, so a company
  // without a trade name is not printed twice.
  if (!config.razaoSocial.isEmpty() && config.razaoSocial != empresa)
    t << L.centro(acentos(config.razaoSocial.toUpper()));
  if (!config.cnpjCpf.isEmpty()) t << L.centro(MaskUtils::formatarComRotulo(config.cnpjCpf));
  if (!config.endereco.isEmpty()) t << L.centro(acentos(config.endereco));
  if (!config.telefone.isEmpty()) t << L.centro(QStringLiteral("Tel: ") + MaskUtils::formatarTelefone(config.telefone));
  t << L.simples() << QStringLiteral("<<BOLD_ON>>DADOS DO CLIENTE<<BOLD_OFF>>");
  // Kept in a variable because the same name is repeated under the signature line. The customer's
  // record wins over the name stored with the sale.
  const QString nome =
      acentos((cliente ? cliente->nome : venda.clienteNome.value_or(QStringLiteral("Consumidor Final"))).toUpper());
  t << QStringLiteral("Nome: ") + nome;
  if (cliente && !textoBranco(cliente->cpfCnpj))
    t << QStringLiteral("CPF/CNPJ: ") + MaskUtils::formatarComRotulo(*cliente->cpfCnpj);
  // Prefers the customer's code, then the record's id; without a record, the id stored with the
  // sale. Whichever is found is shortened to 8 characters when printed.
  std::optional<QString> codigo;
  if (cliente && cliente->codigo)
    codigo = cliente->codigo;
  else if (cliente)
    codigo = cliente->id;
  else
    codigo = venda.clienteId;
  if (codigo && !codigo->isEmpty()) t << QStringLiteral("Codigo: ") + codigo->left(8);
  t << L.simples() << QStringLiteral("<<BOLD_ON>>DADOS DA VENDA<<BOLD_OFF>>");
  t << L.row(QStringLiteral("Venda:"), QStringLiteral("#") + venda.numeroVenda)
    << L.row(QStringLiteral("Data:"), DateFormatter::formatDate(venda.dataHora))
    << L.row(QStringLiteral("Hora:"), DateFormatter::formatTime(venda.dataHora));
  t << L.row(QStringLiteral("Operador:"), acentos(operadorPadrao(venda, nomeOperador)))
    << L.row(QStringLiteral("Terminal:"), acentos(terminalPadrao(venda)));
  t << L.simples() << QStringLiteral("<<BOLD_ON>>PRODUTOS<<BOLD_OFF>>");
  if (largo)
    t << L.row(QStringLiteral("ITEM CODIGO DESCRICAO"), QStringLiteral("QTD x UNIT    TOTAL"));
  else
    t << L.row(QStringLiteral("DESCRICAO"), QStringLiteral("TOTAL"));
  t << L.simples();
  for (int i = 0; i < itens.size(); ++i) {
    const VendaItemModel& it = itens[i];
    const QString descricao = acentos(it.descricaoProduto.toUpper());
    const QString qxp = qtd(it.quantidade) + QStringLiteral(" x ") + dinheiro(it.precoUnitarioCentavos);
    if (largo) {
      t << numeroItem(i + 1) + QLatin1Char(' ') + it.codigoProduto + QLatin1Char(' ') + descricao;
      t << L.row(QStringLiteral("  "), qxp + QStringLiteral("  ") + dinheiro(it.totalCentavos));
    } else {
      // The compact layout leaves out the item's number and code, which leaves the whole first
      // line to the description.
      t << descricao << L.row(QStringLiteral("  ") + qxp, dinheiro(it.totalCentavos));
    }
  }
  t << L.simples() << QStringLiteral("<<BOLD_ON>>RESUMO FINANCEIRO<<BOLD_OFF>>");
  t << L.row(QStringLiteral("Total da Venda:"), dinheiro(venda.totalCentavos));
  // A positive amount passed in is taken as it is; otherwise the on-account payments are summed.
  // With 3000 centavos in PIX and 7000 in FIADO, this gives 7000 and the PIX payment is listed
  // below as another form.
  qint64 prazo = 0;
  if (valorPrazoCentavos && *valorPrazoCentavos > 0) {
    prazo = *valorPrazoCentavos;
  } else {
    for (const auto& p : pagamentos)
      if (isPagamentoPrazo(p)) prazo += p.valorCentavos;
  }
  // Records whether any payment was not on account. If there was none, including when the list is
  // empty, one row says that the whole sale is on account.
  bool outras = false;
  for (const auto& p : pagamentos) {
    if (isPagamentoPrazo(p)) continue;
    outras = true;
    t << L.row(QStringLiteral("  ") + acentos(p.formaPagamentoNome) + QLatin1Char(':'), dinheiro(p.valorCentavos));
  }
  if (!outras) t << L.row(QStringLiteral("Outras Formas:"), QStringLiteral("Nenhuma (100% a prazo)"));
  // When neither the argument nor the payments give an amount, the sale's total is taken as the
  // debt. The tags stay outside the row, which has already been laid out to the paper's width.
  t << QStringLiteral("<<BOLD_ON>>") +
           L.row(QStringLiteral("VALOR NO FIADO:"), dinheiro(prazo > 0 ? prazo : venda.totalCentavos)) +
           QStringLiteral("<<BOLD_OFF>>");
  // The term is a fixed 30 days, counted from the service's clock.
  t << L.row(QStringLiteral("Vencimento:"), DateFormatter::formatDate(agora().addDays(30)));
  // Broken by hand into lines of at most 32 characters, because nothing in Layout wraps a long
  // text. Keep to that length when editing the wording.
  t << L.duplo() << QStringLiteral("<<BOLD_ON>>DECLARACAO DO CLIENTE:<<BOLD_OFF>>")
    << QStringLiteral("Declaro o recebimento das") << QStringLiteral("mercadorias discriminadas neste")
    << QStringLiteral("comprovante e reconheco o valor") << QStringLiteral("a prazo indicado acima, conforme")
    << QStringLiteral("as condicoes acordadas.");
  t.vazias(2);
  t << L.centro(QString(40, QLatin1Char('_'))) << L.centro(QStringLiteral("Assinatura do Cliente")) << L.centro(nome);
  t.vazias(1);
  t << L.row(QStringLiteral("Data: ____/____/________"), QStringLiteral("Hora: ____:____"));
  t << L.simples() << QStringLiteral("<<LOGO_FOOTER>>") << L.centro(agora().toString(kHoraSegundos));
  t.vazias(5);
  return t.str();
}

// Serves total and partial refunds alike; isTotal changes just the banner. The items and the
// amount come from the refund record, so the original sale appears by its number alone.
QString ImpressaoService::formatarCupomDevolucao(const std::optional<QString>& clienteNome,
                                                 const ConfiguracaoImpressao& config,
                                                 const DevolucaoVendaModel& devolucao,
                                                 const std::optional<QString>& nomeOperador) const {
  const Layout L{config.larguraCupom()};
  const bool largo = L.w == 44;
  Texto t;
  t << QStringLiteral("<<LOGO_HEADER>>") << L.centro(acentos(nomeEmpresa(config).toUpper()));
  if (!config.cnpjCpf.isEmpty()) t << L.centro(MaskUtils::formatarComRotulo(config.cnpjCpf));
  if (!config.inscricaoEstadual.isEmpty()) t << L.centro(QStringLiteral("IE: ") + config.inscricaoEstadual);
  if (!config.endereco.isEmpty()) t << L.centro(config.endereco);
  if (!config.telefone.isEmpty()) t << L.centro(QStringLiteral("Tel: ") + MaskUtils::formatarTelefone(config.telefone));
  t << L.duplo();
  t << L.reverseBanner(devolucao.isTotal ? QStringLiteral("COMPROVANTE DE ESTORNO TOTAL")
                                         : QStringLiteral("COMPROVANTE DE DEVOLUCAO PARCIAL"),
                       true);
  t << L.centro(QStringLiteral("DOCUMENTO NAO FISCAL / CONTROLE")) << L.duplo();
  t << L.row(QStringLiteral("Devolucao ID:"), QStringLiteral("#") + devolucao.id.left(8))
    << L.row(QStringLiteral("Venda Original:"), QStringLiteral("#") + devolucao.numeroVenda)
    << L.row(QStringLiteral("Data/Hora:"), DateFormatter::formatDateTime(devolucao.dataHora, true));
  // The order differs from operadorPadrao: the name passed in comes before the one stored with the
  // refund, and the last resort is a fixed word instead of the audit context.
  QString operador = QStringLiteral("Caixa");
  if (!textoBranco(nomeOperador))
    operador = *nomeOperador;
  else if (!textoBranco(devolucao.usuarioNome))
    operador = *devolucao.usuarioNome;
  t << L.row(QStringLiteral("Operador:"), acentos(operador));
  if (!textoBranco(clienteNome)) t << L.row(QStringLiteral("Cliente:"), acentos(*clienteNome));
  t << L.row(QStringLiteral("Forma Reembolso:"), acentos(devolucao.formaReembolso));
  if (!devolucao.motivo.isEmpty()) t << QStringLiteral("Motivo: ") + acentos(devolucao.motivo);
  t << L.simples();
  if (largo)
    t << L.row(QStringLiteral("ITEM CODIGO DESCRICAO"), QStringLiteral("QTD x UNIT    TOTAL"));
  else
    t << L.row(QStringLiteral("DESCRICAO"), QStringLiteral("VALOR"));
  t << L.simples();
  for (int i = 0; i < devolucao.itens.size(); ++i) {
    const ItemDevolucaoModel& it = devolucao.itens[i];
    const QString descricao = acentos(it.descricaoProduto.toUpper());
    if (largo) {
      t << numeroItem(i + 1) + QLatin1Char(' ') + it.codigoProduto + QLatin1Char(' ') + descricao;
      t << L.row(QStringLiteral("    RETORNO AO ESTOQUE"), qtd(it.quantidadeDevolver) + QStringLiteral(" x ") +
                                                               dinheiro(it.precoUnitarioCentavos) +
                                                               QStringLiteral("  ") + dinheiro(it.totalCentavos));
    } else {
      t << descricao;
      t << L.row(QStringLiteral("  ") + qtd(it.quantidadeDevolver) + QStringLiteral(" un x ") +
                     dinheiro(it.precoUnitarioCentavos),
                 dinheiro(it.totalCentavos));
    }
  }
  // The row fills the paper's width before it is inverted, so the banner adds no padding and the
  // amount stays at the right edge.
  t << L.simples()
    << L.reverseBanner(L.row(QStringLiteral("TOTAL ESTORNADO:"), dinheiro(devolucao.valorTotalCentavos)));
  t << L.duplo();
  t.vazias(2);
  t << L.centro(QString(40, QLatin1Char('-'))) << L.centro(QStringLiteral("Assinatura do Cliente"));
  t.vazias(2);
  t << L.centro(QString(40, QLatin1Char('-'))) << L.centro(QStringLiteral("Visto do Responsavel"));
  t << L.simples() << QStringLiteral("<<LOGO_FOOTER>>") << L.centro(agora().toString(kHoraSegundos));
  t.vazias(5);
  return t.str();
}

// An internal voucher with a fixed width and no logos; the settings supply just the company's name
// and document. Being static, it cannot read the service's clock, so the dates shown are those of
// the sale and of the start of the cancellation.
QString ImpressaoService::gerarTextoComprovanteCancelamentoVenda(const ResumoCancelamentoVenda& cancelamento,
                                                                 const ConfiguracaoImpressao& config,
                                                                 const VendaModel& venda) {
  // The headings below are centred by spaces typed into the literals for this width: a
  // 36-character title has 6 in front, since (48 - 36) / 2 = 6. Changing the width means retyping
  // them.
  constexpr int kLargura = 48;
  const Layout L{kLargura};
  // Same result as Layout::row for texts without tags. "Venda:" and "#123" take 10 characters and
  // get 38 spaces between them; when both together reach 48, a single space separates them.
  const auto linha = [](const QString& rotulo, const QString& valor) {
    return rotulo.size() + valor.size() < kLargura ? rotulo + espacos(kLargura - rotulo.size() - valor.size()) + valor
                                                   : rotulo + QLatin1Char(' ') + valor;
  };
  Texto t;
  t << L.centroCorte(acentos(nomeEmpresa(config).toUpper()));
  if (!config.cnpjCpf.isEmpty()) t << L.centroCorte(MaskUtils::formatarComRotulo(config.cnpjCpf));
  t << L.duplo() << QStringLiteral("      COMPROVANTE DE CANCELAMENTO DE VENDA")
    << QStringLiteral("          DOCUMENTO INTERNO NAO FISCAL") << L.duplo();
  t << linha(QStringLiteral("Venda:"), QStringLiteral("#") + venda.numeroVenda)
    << linha(QStringLiteral("Data da Venda:"), DateFormatter::formatDateTime(venda.dataHora))
    << linha(QStringLiteral("Data Cancelamento:"), DateFormatter::formatDateTime(cancelamento.iniciadoEm, true))
    << linha(QStringLiteral("Operador:"), acentos(cancelamento.solicitadoPor));
  if (!textoBranco(cancelamento.autorizadoPor))
    t << linha(QStringLiteral("Supervisor:"), acentos(*cancelamento.autorizadoPor));
  t << QStringLiteral("Motivo: ") + acentos(cancelamento.motivo);
  t << L.simples() << QStringLiteral("             REVERSOES EXECUTADAS:");
  for (const auto& e : cancelamento.etapas) {
    // A timeout with unknown outcome is shown as a failure, so that nobody takes the step for
    // done. Every status other than these three, including RUNNING and SKIPPED, reads as pending.
    const QString marca = e.status == QLatin1String("SUCCESS") ? QStringLiteral("[OK]")
                          : e.status == QLatin1String("FAILED") || e.status == QLatin1String("TIMEOUT_UNKNOWN")
                              ? QStringLiteral("[FALHA]")
                              : QStringLiteral("[PENDENTE]");
    t << marca + QLatin1Char(' ') + acentos(e.descricao);
  }
  t << L.simples() << linha(QStringLiteral("TOTAL ANULADO:"), dinheiro(venda.totalCentavos));
  t << L.duplo() << QStringLiteral("            VENDA ANULADA NO SISTEMA");
  t.vazias(2);
  t << QStringLiteral("    ") + QString(40, QLatin1Char('-')) << QStringLiteral("              Visto do Responsavel");
  t.vazias(5);
  return t.str();
}

// Prints a closed session or a partial view of one still open. The totals are those held by the
// session; the movements are listed for reference and are not added up here.
QString ImpressaoService::formatarResumoCaixa(const CaixaModel& caixa, const ConfiguracaoImpressao& config,
                                              const QList<MovimentacaoCaixaModel>& movimentacoes,
                                              const std::optional<QString>& nomeOperador) const {
  const Layout L{config.larguraCupom()};
  Texto t;
  t << QStringLiteral("<<LOGO_HEADER>>");
  // The legal name is not considered here, unlike in nomeEmpresa.
  const QString nome = config.nomeFantasia.isEmpty() ? config.nomeEstabelecimento : config.nomeFantasia;
  t << L.centro(acentos(nome.toUpper()));
  if (!config.cnpjCpf.isEmpty()) t << L.centro(MaskUtils::formatarComRotulo(config.cnpjCpf));
  if (!config.telefone.isEmpty()) t << L.centro(QStringLiteral("TEL: ") + MaskUtils::formatarTelefone(config.telefone));
  t << L.duplo();
  t << L.centro(caixa.status == CaixaModel::kFechado ? QStringLiteral("FECHAMENTO DE CAIXA")
                                                     : QStringLiteral("RESUMO DE CAIXA (PARCIAL)"));
  const QString numero = caixa.numeroSessao && !caixa.numeroSessao->isEmpty() ? *caixa.numeroSessao : caixa.id.left(8);
  t << L.centro(QStringLiteral("CAIXA #") + numero) << L.duplo();
  if (!textoBranco(nomeOperador)) t << L.row(QStringLiteral("Operador:"), acentos(*nomeOperador));
  t << L.row(QStringLiteral("Abertura:"), caixa.dataAbertura.toString(kHoraSegundos));
  // The title above follows the session's status, while this row follows the closing date. Without
  // a valid date it shows when the summary was taken.
  if (!caixa.dataFechamento.isValid())
    t << L.row(QStringLiteral("Consulta Em:"), agora().toString(kHoraSegundos));
  else
    t << L.row(QStringLiteral("Fechamento:"), caixa.dataFechamento.toString(kHoraSegundos));
  t << L.simples() << L.centro(QStringLiteral("ENTRADAS E FORMAS DE PAGAMENTO")) << L.simples();
  t << L.row(QStringLiteral("Fundo de Abertura:"), dinheiro(caixa.valorAberturaCentavos));
  // With totals by payment form, each form gets a row with its number of sales, such as "PIX
  // (3x):". Without them a single row carries the session's sales total.
  if (!caixa.totaisPorForma.isEmpty()) {
    for (const auto& f : caixa.totaisPorForma)
      t << L.row(acentos(f.nome) + QStringLiteral(" (") + QString::number(f.quantidadeVendas) + QStringLiteral("x):"),
                 dinheiro(f.totalCentavos));
  } else {
    t << L.row(QStringLiteral("Vendas no Turno:"), dinheiro(caixa.totalVendasCentavos));
  }
  t << L.row(QStringLiteral("Suprimentos (+):"), dinheiro(caixa.suprimentosCentavos));
  t << L.simples() << L.row(QStringLiteral("TOTAL VENDAS:"), dinheiro(caixa.totalVendasCentavos)) << L.simples();
  t << L.centro(QStringLiteral("SAIDAS / SANGRIA E DEVOLUCOES")) << L.simples();
  t << L.row(QStringLiteral("Total de Sangrias (-):"), dinheiro(caixa.sangriasCentavos));
  // Refunds appear just when there were some, whereas the withdrawals row is printed even at zero.
  if (caixa.devolucoesCentavos > 0)
    t << L.row(QStringLiteral("Devolucoes em Dinheiro (-):"), dinheiro(caixa.devolucoesCentavos));
  // Every movement passed in is listed in the order received, whatever its type, so supplies also
  // appear under this heading and the mark tells them apart.
  for (const auto& m : movimentacoes)
    t << QStringLiteral("  [") + marcaMovimento(m.tipo) + QLatin1Char(' ') +
             m.dataHora.toString(QStringLiteral("HH:mm")) + QStringLiteral("] ") + acentos(m.descricao) +
             QStringLiteral(": ") + dinheiro(m.valorCentavos);
  t << L.duplo() << L.centro(QStringLiteral("BALANCO DO CAIXA")) << L.duplo();
  t << L.row(QStringLiteral("DINHEIRO ESPERADO (GAVETA):"), dinheiro(caixa.saldoEsperadoCentavos()));
  // The comparison appears once a counted amount has been entered; a partial summary without one
  // ends at the expected cash.
  if (caixa.valorFechamentoInformadoCentavos) {
    t << L.row(QStringLiteral("Valor Conferido:"), dinheiro(*caixa.valorFechamentoInformadoCentavos));
    // The stored difference is used as it is, and a missing one reads as zero. Negative means that
    // cash is short: -500 prints as a shortage of 500 centavos, with the sign carried by the
    // label.
    const qint64 d = caixa.diferencaCentavos.value_or(0);
    if (d < 0)
      t << L.row(QStringLiteral("Falta de Caixa (-):"), dinheiro(-d));
    else if (d > 0)
      t << L.row(QStringLiteral("Sobra de Caixa (+):"), dinheiro(d));
    else
      t << L.row(QStringLiteral("Diferenca:"), QStringLiteral("R$ 0,00 (Exato)"));
  }
  t << L.simples() << QStringLiteral("<<LOGO_FOOTER>>") << L.centro(agora().toString(kHoraSegundos));
  t.vazias(5);
  return t.str();
}

// The slip a customer scans to pay, printed before the payment is confirmed, as its last line
// says. The width follows is80mm and not the configured receipt width.
QString ImpressaoService::formatarComprovanteCobrancaPix(const ConfiguracaoImpressao& config, bool is80mm,
                                                         const QString& payloadPix,
                                                         const std::optional<QString>& referenciaVenda,
                                                         qint64 valorCentavos) const {
  const Layout L{is80mm ? 48 : 32};
  Texto t;
  t << L.simples();
  // The tags are added after centring because centroCorte counts and cuts raw characters.
  t << QStringLiteral("<<BOLD_ON>>") + L.centroCorte(config.nomeFantasia.isEmpty() ? kProduto : config.nomeFantasia) +
           QStringLiteral("<<BOLD_OFF>>");
  t << L.centroCorte(QStringLiteral("PAGAMENTO PIX"));
  t.vazias(1);
  t << QStringLiteral("<<BIG_ON>>") + L.centroCorte(dinheiro(valorCentavos)) + QStringLiteral("<<BIG_OFF>>");
  t.vazias(1);
  // The payload goes whole on its own line, without centring or cutting: losing a single character
  // would change the code. Its tag becomes a QR code when the markup is turned into printer bytes.
  t << QStringLiteral("<<QRCODE_DATA:") + payloadPix + QStringLiteral(">>");
  t.vazias(1);
  t << L.centroCorte(QStringLiteral("Escaneie para pagar"));
  if (!textoBranco(referenciaVenda)) t << L.centroCorte(QStringLiteral("Venda #") + *referenciaVenda);
  t << L.centroCorte(agora().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
  t << L.centroCorte(QStringLiteral("Aguardando confirmacao")) << L.simples();
  t.vazias(4);
  return t.str();
}

// Builds the receipt from the transaction's own fields. The text states the payment as approved
// without looking at the transaction's status, so the caller must pass an approved one.
QString ImpressaoService::gerarTextoComprovantePagamentoEletronico(const ConfiguracaoImpressao& config,
                                                                   const std::optional<QString>& referenciaVenda,
                                                                   const PagamentoTransacaoModel& tr,
                                                                   const std::optional<QString>& nomeOperador,
                                                                   const std::optional<QString>& via, bool is80mm) {
  const Layout L{is80mm ? 48 : 32};
  Texto t;
  t << L.centroCorte(acentos(nomeEmpresa(config).toUpper()));
  if (!config.cnpjCpf.isEmpty()) t << L.centroCorte(MaskUtils::formatarComRotulo(config.cnpjCpf));
  t << L.duplo() << L.centroCorte(QStringLiteral("COMPROVANTE DE PAGAMENTO"));
  // Names whose copy this is; without it the heading is left out and the rest is unchanged.
  if (via && !via->isEmpty()) t << L.centroCorte(via->toUpper());
  t << L.centroCorte(QStringLiteral("DOCUMENTO NAO FISCAL")) << L.duplo();
  if (!textoBranco(referenciaVenda)) t << L.row(QStringLiteral("Venda:"), QStringLiteral("#") + *referenciaVenda);
  // The transaction's own time, not the time of printing, so every copy of the receipt carries the
  // same date.
  t << L.row(QStringLiteral("Data/Hora:"), tr.criadoEm.toString(kHoraSegundos));
  t << L.row(QStringLiteral("Operador:"), nomeOperador ? acentos(*nomeOperador) : QStringLiteral("Caixa"));
  t << L.row(QStringLiteral("Adquirente:"), nomeAdquirente(tr.provider));
  // Fields the provider may not supply are optional, and each missing one drops its whole row
  // instead of leaving an empty label.
  if (tr.terminalId) t << L.row(QStringLiteral("Terminal:"), *tr.terminalId);
  t << L.row(QStringLiteral("Forma:"), tr.paymentMethodTipo);
  // A payment in one instalment prints no row; 3 instalments print as "3x".
  if (tr.installments > 1) t << L.row(QStringLiteral("Parcelas:"), QString::number(tr.installments) + QLatin1Char('x'));
  if (tr.cardBrand) t << L.row(QStringLiteral("Bandeira:"), *tr.cardBrand);
  if (tr.cardLastFour && !tr.cardLastFour->isEmpty())
    t << L.row(QStringLiteral("Cartao:"), QStringLiteral("**** **** **** ") + *tr.cardLastFour);
  if (tr.authorizationCode) t << L.row(QStringLiteral("Autorizacao:"), *tr.authorizationCode);
  if (tr.nsu) t << L.row(QStringLiteral("NSU / DOC:"), *tr.nsu);
  if (tr.providerTransactionId) t << L.row(QStringLiteral("ID Transacao:"), *tr.providerTransactionId);
  t << L.simples() << L.row(QStringLiteral("VALOR PAGO:"), dinheiro(tr.amountCents)) << L.duplo();
  t << L.centroCorte(QStringLiteral("APROVADA"));
  t.vazias(5);
  return t.str();
}
