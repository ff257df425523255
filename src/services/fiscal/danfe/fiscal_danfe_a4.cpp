// The DANFE NF-e on A4: the blocks of the page, top to bottom, laid out by DanfePdf.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <exception>
#include <mutex>

#include "core/app_exception.h"
#include "core/storage/app_storage_service.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "services/fiscal/danfe/codigo_barras_128.h"
#include "services/fiscal/danfe/danfe_pdf_layout.h"
#include "services/fiscal/danfe/fiscal_danfe_service.h"
#include "services/fiscal/fiscal_ibpt_service.h"
#include "services/fiscal/fiscal_icms_grupo.h"
#include "services/printing/impressao_service.h"

// Named, so that its using-directive stays inside in unity builds.
namespace danfe_a4 {
using namespace DanfePdf;

const QColor kCinzaMedio(0x75, 0x75, 0x75);
const QColor kCinzaEscuro(0x42, 0x42, 0x42);
const QColor kQuasePreto(0x21, 0x21, 0x21);
const QColor kCinza(0x9E, 0x9E, 0x9E);
const QString kPortalNfe = QStringLiteral("www.nfe.fazenda.gov.br/portal");

// DejaVu Sans shipped beside the program (it has the Portuguese letters, "º" and "—"); the
// system's font of that name when the files are not there.
QString a4FamiliaFonte() {
  // The static registers the fonts on the first call and keeps the answer, so the later calls, one
  // of them after painting, cost nothing.
  static const QString familia = DanfePdf::familiaEmbarcada(
      QStringLiteral("DejaVu Sans"), {QStringLiteral("DejaVuSans.ttf"), QStringLiteral("DejaVuSans-Bold.ttf")});
  return familia;
}

// An absent value and a blank one both come out empty, so callers need only one isEmpty test
// before trying a fallback.
QString a4Aparado(const std::optional<QString>& v) { return v ? v->trimmed() : QString(); }
QString a4Moeda(qint64 c) { return CurrencyFormatter::formatCentavos(c); }
// Only a truly empty string becomes the dash; text of spaces would pass, which is why callers trim
// before calling.
QString a4OuTraco(const QString& v) { return v.isEmpty() ? QStringLiteral("-") : v; }

// "ISENTO" is what an exempt contributor (indIEDest 2) is; a non-contributor (9) has no IE at all.
QString ieDestinatario(const FiscalDocumentoModel& d) {
  // A missing indicator counts as 9 and leaves the box blank, as does any value other than 1 or 2.
  // The stored IE is printed for 1 alone, even if the document carries one with another indicator.
  const QString indicador = d.destinatarioIndicadorIe.value_or(QStringLiteral("9")).trimmed();
  if (indicador == QLatin1String("2")) return QStringLiteral("ISENTO");
  if (indicador == QLatin1String("1")) return d.destinatarioIe.value_or(QString()).trimmed();
  return QString();
}

Ptr boxTitle(const QString& t) { return texto(t.toUpper(), Fonte{5.5, true, kCinzaMedio}); }
Ptr boxValue(const QString& t, bool negrito, double pontos) { return texto(t, Fonte{pontos, negrito, Qt::black}); }

// One ruled box of the form: small grey title, a point of space, then the value. The weight counts
// only against the other cells of the same row, so rows may use different totals.
Celula cell(double peso, const QString& rotulo, const QString& valor, bool negrito = false, double pontos = 7.5) {
  CaixaOpcoes o;
  o.insEsq = o.insDir = 4;
  o.insTopo = o.insBase = 2;
  o.borda.largura = 0.5;
  return {caixa(coluna({boxTitle(rotulo), espaco(1), boxValue(valor, negrito, pontos)}), o), peso};
}

Ptr linhaCampos(std::vector<Celula> celulas) { return linha(std::move(celulas)); }

// More space above than below ties the heading to the box that follows it rather than to the one
// before.
Ptr tituloSecao(const QString& t) { return coluna({espaco(4), boxTitle(t), espaco(1)}); }

// No border here or in tableCell: the table draws its own grid around and between the cells, and a
// box border would double it.
Ptr tableHeader(const QString& t) {
  CaixaOpcoes o;
  o.insEsq = o.insDir = 2;
  o.insTopo = o.insBase = 3;
  return caixa(texto(t, Fonte{5, true, kQuasePreto}, Qt::AlignHCenter), o);
}

Ptr tableCell(const QString& t, Qt::Alignment a = Qt::AlignHCenter, bool negrito = false) {
  CaixaOpcoes o;
  o.insEsq = o.insDir = 2;
  o.insTopo = o.insBase = 2.5;
  return caixa(texto(t, Fonte{6, negrito, Qt::black}, a), o);
}

// Absent, empty or unreadable bytes give a spacer of height 0, so the caller can place the result
// without a test.
Ptr buildPdfLogo(const std::optional<QByteArray>& bytes) {
  if (!bytes || bytes->isEmpty()) return espaco(0);
  const QImage img = QImage::fromData(*bytes);
  if (img.isNull()) return espaco(0);
  // Scales to 22 points high and keeps the proportions: 300 x 100 pixels give 66 points. The 22.0
  // keeps the division from being an integer one, and max keeps it from dividing by zero. The
  // footer repeats this formula for its cell width, so change both together.
  const double largura = 22.0 * img.width() / std::max(1, img.height());
  return imagem(img, largura, 22);
}

// White bold text on a coloured box only as wide as the text, centred by the two empty cells of
// equal weight. It measures the text at once, so definirDispositivo must have been called before.
Ptr etiqueta(const QString& t, double pontos, const QColor& fundo) {
  CaixaOpcoes o;
  o.insEsq = o.insDir = 4;
  o.insTopo = o.insBase = 1;
  o.fundo = fundo;
  const Fonte f{pontos, true, Qt::white};
  // The fixed width is the text, the 4 points of inset on each side and 1 spare point, so that
  // rounding does not make the label wrap.
  return linha({{espaco(0), 1},
                {caixa(texto(t, f, Qt::AlignHCenter), o), 0, larguraTexto(t, f) + o.insEsq + o.insDir + 1},
                {espaco(0), 1}});
}

// Either returns the content, possibly zero bytes, or throws with the system's error text; it does
// not return an empty optional.
std::optional<QByteArray> lerArquivo(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) throw AppException(f.errorString());
  return f.readAll();
}

// Everything the page prints, worked out once.
struct DadosDanfeA4 {
  // Fallbacks are already resolved in these strings, so the drawing code prints them as they are.
  // chave is empty when the stored key is not a valid one, and that decides whether a barcode is
  // drawn.
  QString operador, terminal, nomeFantasia, razao, cnpj, ie, endereco, cidadeLinha, cep, fone;
  QString chave, chaveEspacada, numero, serie, dataEmissao, horaEmissao;
  // Sums over the items, in centavos, of the same figures the item table prints in its BC ICMS and
  // VLR. ICMS columns.
  qint64 baseIcmsItens = 0;
  qint64 icmsItens = 0;
  std::optional<FiscalIbptResultado> tributos;
  // What the approximate taxes are divided by to give their percentage.
  qint64 baseTributos = 0;
  QImage logoEmpresa;
  std::optional<QByteArray> logoSistema;
  // Where both are set, the label and the notice treat the document as contingency, because they
  // test that flag first.
  bool contingencia = false, autorizado = false;
};

// Builds the frame with emitter, DANFE block and access key. blocosA4 uses it for sheet 1 and
// paginar asks for it again for each continuation sheet, so whatever is added here shows up on all
// sheets and takes room from the items there.
Ptr cabecalhoA4(const DadosDanfeA4& x, const FiscalDocumentoModel& d, int folha, int total) {
  // emitter
  const bool comLogo = !x.logoEmpresa.isNull();
  // Without a trade name the legal name heads the block, and it is still printed in small type
  // below.
  const QString nomeTopo = (x.nomeFantasia.isEmpty() ? x.razao : x.nomeFantasia).toUpper();
  // The name is set at 8.5 instead of 10 points beside a logo, because the logo and its gap take
  // 58 points of the column.
  std::vector<Ptr> ident{
      texto(nomeTopo, Fonte{comLogo ? 8.5 : 10.0, true, Qt::black}),
      espaco(1.5),
      texto(x.razao.toUpper(), Fonte{6, false, Qt::black}),
      espaco(1.5),
      texto(x.endereco, Fonte{6, false, Qt::black}),
      texto(x.cidadeLinha + QStringLiteral(" - CEP: ") + x.cep, Fonte{6, false, Qt::black}),
  };
  if (!x.fone.isEmpty()) ident.push_back(texto(QStringLiteral("Fone: ") + x.fone, Fonte{6, false, Qt::black}));
  ident.push_back(espaco(1.5));
  ident.push_back(texto(QStringLiteral("CNPJ: ") + x.cnpj, Fonte{6.5, true, Qt::black}));
  ident.push_back(texto(QStringLiteral("Inscr. Estadual: ") + x.ie, Fonte{6, false, Qt::black}));
  Ptr emitenteConteudo = coluna(std::move(ident));
  // The text column built above becomes the right-hand cell. Of about 214 points for the emitter,
  // 8 go to the insets and 58 to the logo with its gap, which leaves about 148 for the text.
  if (comLogo) emitenteConteudo = linha({{imagem(x.logoEmpresa, 52, 52), 0, 52}, {emitenteConteudo, 1}}, false, 6);
  CaixaOpcoes oEmit;
  oEmit.insEsq = oEmit.insDir = oEmit.insTopo = oEmit.insBase = 4;
  // Has an effect because the outer row stretches its cells to the full height of the header; the
  // same goes for the other two blocks.
  oEmit.centroVertical = true;
  const Ptr emitente = caixa(emitenteConteudo, oEmit);

  // DANFE block
  CaixaOpcoes oUm;
  // A minimum height of 14 with the fixed width of 14 given below makes the box square, unless the
  // digit's line is taller.
  oUm.borda.largura = 0.5;
  oUm.alturaMinima = 14;
  oUm.centroVertical = true;
  const Ptr umCaixa = caixa(texto(QStringLiteral("1"), Fonte{9, true, Qt::black}, Qt::AlignHCenter), oUm);
  // Legend and box are held in the middle by the two empty cells: 38 + 14 points and three gaps of
  // 4 make 64, and the rest is shared equally.
  const Ptr entradaSaida = linha({{espaco(0), 1},
                                  {coluna({texto(QStringLiteral("0-ENTRADA"), Fonte{6, false, Qt::black}),
                                           texto(QStringLiteral("1-SAÍDA"), Fonte{6, false, Qt::black})}),
                                   0, 38},
                                  {umCaixa, 0, 14},
                                  {espaco(0), 1}},
                                 false, 4);
  // The FOLHA line depends on the total number of pages, which is why the header cannot be built
  // once and reused but is built again for each sheet and pass.
  std::vector<Ptr> danfe{
      texto(QStringLiteral("DANFE"), Fonte{13, true, Qt::black}, Qt::AlignHCenter),
      texto(QStringLiteral("Documento Auxiliar da Nota Fiscal Eletrônica"), Fonte{5.5, false, Qt::black},
            Qt::AlignHCenter),
      espaco(3),
      entradaSaida,
      espaco(3),
      texto(QStringLiteral("Nº ") + x.numero, Fonte{8.5, true, Qt::black}, Qt::AlignHCenter),
      texto(QStringLiteral("SÉRIE ") + x.serie, Fonte{7.5, true, Qt::black}, Qt::AlignHCenter),
      texto(QStringLiteral("FOLHA %1/%2").arg(folha).arg(total), Fonte{6.5, false, Qt::black}, Qt::AlignHCenter),
  };
  // Contingency comes before the missing authorisation, so a pending contingency note gets the
  // amber label and not the red one. An authorised note gets neither.
  if (x.contingencia) {
    danfe.push_back(espaco(2));
    danfe.push_back(etiqueta(QStringLiteral("CONTINGÊNCIA"), 6, QColor(0xFF, 0x8F, 0x00)));
  } else if (!x.autorizado) {
    danfe.push_back(espaco(2));
    danfe.push_back(etiqueta(QStringLiteral("NÃO AUTORIZADA"), 5.5, QColor(0xC6, 0x28, 0x28)));
  }
  CaixaOpcoes oDanfe;
  oDanfe.insEsq = oDanfe.insDir = oDanfe.insTopo = oDanfe.insBase = 3;
  oDanfe.borda.largura = 0.5;
  // Top and bottom are left to the frame around the whole header; only the two dividers are drawn
  // here.
  oDanfe.borda.topo = oDanfe.borda.base = false;
  oDanfe.centroVertical = true;
  const Ptr blocoDanfe = caixa(coluna(std::move(danfe)), oDanfe);

  // key block
  std::vector<Ptr> chave;
  // The barcode encodes the key without spaces, the line below shows the spaced form. That line
  // shrinks to the column width rather than wrapping, so the key stays in one piece.
  if (!x.chave.isEmpty()) {
    chave.push_back(codigoBarras(CodigoBarras128::gerar(x.chave), 28));
    chave.push_back(espaco(2));
    chave.push_back(texto(QStringLiteral("CHAVE DE ACESSO"), Fonte{5.5, true, kCinzaMedio}, Qt::AlignHCenter));
    chave.push_back(textoLinhaUnica(x.chaveEspacada, Fonte{6.5, true, Qt::black}));
    chave.push_back(espaco(2));
  } else if (!d.chaveAcesso.trimmed().isEmpty()) {
    // not a valid key (a preview, a damaged row): printed as stored, without a barcode
    chave.push_back(texto(QStringLiteral("CHAVE DE ACESSO"), Fonte{5.5, true, kCinzaMedio}, Qt::AlignHCenter));
    chave.push_back(textoLinhaUnica(d.chaveAcesso, Fonte{6.5, true, Qt::black}));
    chave.push_back(espaco(2));
  }
  chave.push_back(texto(QStringLiteral("Consulta de autenticidade no portal nacional da NF-e:"),
                        Fonte{5.5, false, kCinzaEscuro}, Qt::AlignHCenter));
  chave.push_back(texto(kPortalNfe + QStringLiteral(" ou no site da Sefaz Autorizadora"),
                        Fonte{5.5, false, kCinzaEscuro}, Qt::AlignHCenter));
  chave.push_back(espaco(2));
  QString protocolo;
  // A stored protocol wins over both other texts, whatever the status. When the authorisation date
  // is missing, the emission date stands in its place, without a time.
  if (d.protocoloAutorizacao && !d.protocoloAutorizacao->isEmpty()) {
    protocolo = *d.protocoloAutorizacao + QStringLiteral(" - ") +
                (d.dataAutorizacao ? DateFormatter::formatDateTime(*d.dataAutorizacao, true) : x.dataEmissao);
  } else if (x.contingencia) {
    protocolo = QStringLiteral("EMISSÃO EM CONTINGÊNCIA OFFLINE");
  } else {
    protocolo = QStringLiteral("NÃO AUTORIZADO / SEM VALOR FISCAL");
  }
  CaixaOpcoes oProt;
  oProt.insEsq = oProt.insDir = 3;
  oProt.insTopo = oProt.insBase = 2;
  oProt.borda.largura = 0.5;
  // The colour follows the status and not the text chosen above: a document that has a protocol
  // but is neither authorised nor in contingency shows that protocol in red.
  chave.push_back(caixa(
      coluna({boxTitle(QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO")),
              texto(protocolo,
                    Fonte{6.5, true, x.autorizado || x.contingencia ? QColor(Qt::black) : QColor(0xB7, 0x1C, 0x1C)})}),
      oProt));
  CaixaOpcoes oChave;
  oChave.insEsq = oChave.insDir = oChave.insTopo = oChave.insBase = 3;
  oChave.centroVertical = true;
  const Ptr blocoChave = caixa(coluna(std::move(chave)), oChave);

  CaixaOpcoes oCab;
  oCab.borda.largura = 0.5;
  // Keeps the header at 115 points when the key or the label is missing; longer content still
  // makes it grow.
  oCab.alturaMinima = 115;
  // The weights add up to 100 and read as percentages: of the 563.28 points between the margins,
  // about 214, 124 and 225. Stretching is needed for the dividers to reach the frame and for the
  // vertical centring of the blocks.
  return caixa(linha({{emitente, 38}, {blocoDanfe, 22}, {blocoChave, 40}}, true), oCab);
}

// Returns the blocks in print order. paginar calls it once to count and once to paint, so it must
// change nothing and give the same heights both times, or the count would not match the sheets
// painted. Only the header uses `total`. Each block moves to the next page whole, except the item
// table, which can split.
std::vector<Bloco> blocosA4(const DadosDanfeA4& x, const FiscalDocumentoModel& d, const EmpresaModel& e,
                            const std::optional<EmpresaFiscalConfigModel>& cfgFiscal, int total) {
  std::vector<Bloco> blocos;
  // Wraps a plain element; the item table is the one block pushed without it, since it fills the
  // other two fields.
  const auto bloco = [&](Ptr p) { blocos.push_back(Bloco{std::move(p), nullptr, nullptr}); };

  // 1. receipt stub
  {
    // The 12 points between the label and the rule are the room to write in by hand.
    const auto assinatura = [&](const QString& rotulo) {
      return coluna({boxTitle(rotulo), espaco(12), regra(0.5, Qt::black)});
    };
    CaixaOpcoes oEsq;
    oEsq.insEsq = oEsq.insDir = oEsq.insTopo = oEsq.insBase = 4;
    // The two fields share the width 3 to 7: of about 437 points left after the number box, the
    // insets and the gap, the date gets about 131 and the signature about 306.
    const Ptr esquerda =
        caixa(coluna({texto(QStringLiteral("RECEBEMOS DE ") + x.razao +
                                QStringLiteral(" OS PRODUTOS CONSTANTES DA NOTA FISCAL INDICADA AO LADO"),
                            Fonte{6.5, true, Qt::black}),
                      espaco(12),
                      linha({{assinatura(QStringLiteral("DATA DE RECEBIMENTO")), 3},
                             {assinatura(QStringLiteral("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR")), 7}},
                            false, 8)}),
              oEsq);
    CaixaOpcoes oDir;
    oDir.insEsq = oDir.insDir = oDir.insTopo = oDir.insBase = 4;
    oDir.borda.largura = 0.5;
    // Only the left side remains, as the divider between the two halves; the stub's own frame
    // draws the other three.
    oDir.borda.topo = oDir.borda.base = oDir.borda.direita = false;
    const Ptr direita =
        caixa(coluna({texto(QStringLiteral("NF-e"), Fonte{11, true, Qt::black}, Qt::AlignHCenter), espaco(2),
                      texto(QStringLiteral("Nº ") + x.numero, Fonte{8, true, Qt::black}, Qt::AlignHCenter),
                      texto(QStringLiteral("SÉRIE: ") + x.serie, Fonte{7.5, false, Qt::black}, Qt::AlignHCenter)}),
              oDir);
    CaixaOpcoes oStub;
    oStub.borda.largura = 0.5;
    // The number box keeps 110 points whatever the text on the left needs, and stretching makes
    // its divider as tall as the stub.
    bloco(caixa(linha({{esquerda, 1}, {direita, 0, 110}}, true), oStub));
  }
  // 2. cut line
  bloco(coluna({espaco(4), regraTracejada(1, kCinza, 3, 3), espaco(4)}));

  // 3. status notice
  {
    CaixaOpcoes o;
    o.insEsq = o.insDir = 8;
    o.insTopo = o.insBase = 4;
    std::vector<Ptr> linhas;
    // The notice is built in each of the three cases and dropped in just one: an authorised
    // document outside the test environment.
    bool aviso = true;
    if (x.contingencia) {
      o.fundo = QColor(0xFF, 0xEC, 0xB3);
      // Only width and colour are given, so the four sides keep their default of true.
      o.borda = Borda{1.5, QColor(0xFF, 0x8F, 0x00)};
      const QColor cor(0xFF, 0x6F, 0x00);
      linhas.push_back(texto(QStringLiteral("DANFE EMITIDO EM CONTINGÊNCIA — PENDENTE DE AUTORIZAÇÃO PELA SEFAZ"),
                             Fonte{8.5, true, cor}, Qt::AlignHCenter));
      // The trimmed value serves the test alone, so a reason made of spaces prints no line; a real
      // one is printed as stored. The dereference is sound because a non-empty result means the
      // optional holds a value.
      if (!a4Aparado(d.motivoContingencia).isEmpty()) {
        linhas.push_back(espaco(1.5));
        linhas.push_back(
            texto(QStringLiteral("Motivo: ") + *d.motivoContingencia, Fonte{6.5, false, cor}, Qt::AlignHCenter));
      }
    } else if (x.autorizado) {
      // Compared letter for letter with the stored value, without cedilla or tilde. Any other
      // environment counts as production here and prints no notice.
      aviso = d.ambiente == QStringLiteral("HOMOLOGACAO");
      o.insTopo = o.insBase = 3;
      o.fundo = QColor(0xEE, 0xEE, 0xEE);
      o.borda = Borda{1, kCinzaMedio};
      linhas.push_back(texto(QStringLiteral("DANFE EMITIDO EM AMBIENTE DE HOMOLOGAÇÃO — SEM VALOR FISCAL"),
                             Fonte{8, true, kCinzaEscuro}, Qt::AlignHCenter));
    } else {
      o.fundo = QColor(0xFF, 0xCD, 0xD2);
      o.borda = Borda{1.5, QColor(0xC6, 0x28, 0x28)};
      const QColor cor(0xB7, 0x1C, 0x1C);
      linhas.push_back(texto(QStringLiteral("DOCUMENTO NÃO AUTORIZADO PELA SEFAZ — SEM VALOR FISCAL"),
                             Fonte{8.5, true, cor}, Qt::AlignHCenter));
      linhas.push_back(espaco(1.5));
      // The rejection message is preferred to the general status text; with neither, the headline
      // stands alone.
      if (d.mensagemRejeicao && !d.mensagemRejeicao->isEmpty()) {
        linhas.push_back(texto(QStringLiteral("Motivo da Rejeição: ") + *d.mensagemRejeicao, Fonte{6.5, false, cor},
                               Qt::AlignHCenter));
      } else if (d.xmotivo && !d.xmotivo->isEmpty()) {
        linhas.push_back(texto(QStringLiteral("Situação: ") + *d.xmotivo, Fonte{6.5, false, cor}, Qt::AlignHCenter));
      }
    }
    // The space below belongs to the block, so it goes away together with the notice.
    if (aviso) bloco(coluna({caixa(coluna(std::move(linhas)), o), espaco(4)}));
  }

  // 4. header
  bloco(cabecalhoA4(x, d, 1, total));

  // 5. operation rows
  bloco(coluna({linhaCampos({cell(6, QStringLiteral("NATUREZA DA OPERAÇÃO"), d.naturezaOperacao.toUpper(), true),
                             cell(4, QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"),
                                  d.protocoloAutorizacao ? *d.protocoloAutorizacao : QStringLiteral("-"))}),
                linhaCampos({cell(4, QStringLiteral("INSCRIÇÃO ESTADUAL"), x.ie),
                             cell(3, QStringLiteral("INSC. ESTADUAL DO SUBST. TRIB."), QStringLiteral("-")),
                             cell(3, QStringLiteral("CNPJ"), x.cnpj, true)})}));

  // 6. recipient
  {
    const QString nome = a4Aparado(d.destinatarioNome).toUpper();
    const QString doc = d.destinatarioCpfCnpj ? *d.destinatarioCpfCnpj : QString();
    // A value in which the normaliser finds no document characters or no digits is shown as a dash
    // and never reaches the mask.
    const QString docMascarado =
        DocumentNormalizer::documentCharacters(doc).isEmpty() || DocumentNormalizer::normalizeDigits(doc).isEmpty()
            ? QStringLiteral("-")
            : MaskUtils::formatarCpfCnpj(doc);
    // The trim comes after joining: with both parts missing the join is a single space, which
    // becomes empty and is then shown as a dash; with only the street, the trailing space goes.
    const QString endereco =
        (d.destinatarioLogradouro.value_or(QString()) + QLatin1Char(' ') + d.destinatarioNumero.value_or(QString()))
            .trimmed()
            .toUpper();
    // Each row's weights add up to 10, so box edges fall on the same tenths of the width from row
    // to row. A recipient without municipality or UF gets the emitter's, and both date boxes show
    // the emission date. The dash and the other value_or defaults apply to absent fields; an empty
    // stored string stays blank.
    bloco(coluna(
        {tituloSecao(QStringLiteral("DESTINATÁRIO / REMETENTE")),
         linhaCampos({cell(6, QStringLiteral("NOME / RAZÃO SOCIAL"),
                           nome.isEmpty() ? QStringLiteral("CONSUMIDOR FINAL") : nome, true),
                      cell(2, QStringLiteral("CNPJ / CPF"), docMascarado, true),
                      cell(2, QStringLiteral("DATA DA EMISSÃO"), x.dataEmissao)}),
         linhaCampos({cell(5, QStringLiteral("ENDEREÇO"), a4OuTraco(endereco)),
                      cell(2, QStringLiteral("BAIRRO / DISTRITO"),
                           d.destinatarioBairro ? d.destinatarioBairro->toUpper() : QStringLiteral("-")),
                      cell(1, QStringLiteral("CEP"), d.destinatarioCep.value_or(QStringLiteral("-"))),
                      cell(2, QStringLiteral("DATA SAÍDA / ENTRADA"), x.dataEmissao)}),
         linhaCampos({cell(4, QStringLiteral("MUNICÍPIO"),
                           d.destinatarioMunicipio ? d.destinatarioMunicipio->toUpper() : x.cidadeLinha.toUpper()),
                      cell(2, QStringLiteral("FONE / FAX"), d.destinatarioTelefone.value_or(QStringLiteral("-"))),
                      cell(1, QStringLiteral("UF"), d.destinatarioUf.value_or(e.uf)),
                      cell(2, QStringLiteral("INSCRIÇÃO ESTADUAL"), ieDestinatario(d)),
                      cell(1, QStringLiteral("HORA DA SAÍDA"), x.horaEmissao)})}));
  }

  // 7. tax calculation
  {
    // what the XML's groups carry, as the authority totals them
    const qint64 baseIcms = x.baseIcmsItens;
    // Shared by the ICMS ST and IPI boxes, which are part of the form but take no value from the
    // document.
    const QString zero = a4Moeda(0);
    // The ICMS base and value are the sums over the items, while the other amounts are the totals
    // stored in the document. All weights are equal, so the first row has five boxes of about 113
    // points and the second six of about 94.
    bloco(coluna(
        {tituloSecao(QStringLiteral("CÁLCULO DO IMPOSTO")),
         linhaCampos({cell(2, QStringLiteral("BASE DE CÁLCULO DO ICMS"), a4Moeda(baseIcms)),
                      cell(2, QStringLiteral("VALOR DO ICMS"), a4Moeda(x.icmsItens)),
                      cell(2, QStringLiteral("BASE DE CÁLCULO ICMS ST"), zero),
                      cell(2, QStringLiteral("VALOR DO ICMS ST"), zero),
                      cell(2, QStringLiteral("VALOR TOTAL DOS PRODUTOS"), a4Moeda(d.valorProdutosCentavos), true)}),
         linhaCampos({cell(2, QStringLiteral("VALOR DO FRETE"), a4Moeda(d.valorFreteCentavos)),
                      cell(2, QStringLiteral("VALOR DO SEGURO"), a4Moeda(d.valorSeguroCentavos)),
                      cell(2, QStringLiteral("DESCONTO"), a4Moeda(d.valorDescontoCentavos)),
                      cell(2, QStringLiteral("OUTRAS DESPESAS"), a4Moeda(d.valorOutrosCentavos)),
                      cell(2, QStringLiteral("VALOR DO IPI"), zero),
                      cell(2, QStringLiteral("VALOR TOTAL DA NOTA"), a4Moeda(d.valorTotalCentavos), true, 8.5)})}));
  }

  // 8. transport
  {
    // Trims before the dash test, so a field of spaces is shown as a dash and not as an empty box.
    const auto up = [](const std::optional<QString>& v) { return a4OuTraco(a4Aparado(v).toUpper()); };
    // Without a carrier name, freight mode 9 is spelled out as no transport; any other mode leaves
    // a dash.
    QString transportador = a4Aparado(d.transpRazaoSocial).toUpper();
    if (transportador.isEmpty())
      transportador =
          d.modFrete == QStringLiteral("9") ? QStringLiteral("SEM OCORRÊNCIA DE TRANSPORTE") : QStringLiteral("-");
    // The first UF box is the vehicle's and falls back to the carrier's when the vehicle has none;
    // the UF box in the second row is always the carrier's own.
    const std::optional<QString> ufVeiculo = d.transpUfVeiculo ? d.transpUfVeiculo : d.transpUf;
    // Zero and negative weights count as not given, just like an absent one.
    const auto peso = [](const std::optional<double>& kg) {
      return kg && *kg > 0 ? MaskUtils::formatarQuantidade(*kg, 3) + QStringLiteral(" kg") : QStringLiteral("-");
    };
    // A non-empty trimmed value proves that the optional is set, which the dereference relies on.
    const QString cnpjTransp =
        a4Aparado(d.transpCnpjCpf).isEmpty() ? QStringLiteral("-") : MaskUtils::formatarCpfCnpj(*d.transpCnpjCpf);
    // The weights add up to 14, 13 and 12 in the three rows, so a weight of 1 is about 40 points
    // in the first and 47 in the last. A box added to a row narrows only that row.
    bloco(
        coluna({tituloSecao(QStringLiteral("TRANSPORTADOR / VOLUMES TRANSPORTADOS")),
                linhaCampos({cell(5, QStringLiteral("RAZÃO SOCIAL"), transportador, true),
                             cell(2, QStringLiteral("FRETE POR CONTA"), d.modFreteDanfeRotulo(), true),
                             cell(1, QStringLiteral("CÓDIGO ANTT"), up(d.transpRntrc)),
                             cell(2, QStringLiteral("PLACA DO VEÍCULO"), up(d.transpPlaca), true),
                             cell(1, QStringLiteral("UF"), ufVeiculo ? ufVeiculo->toUpper() : QStringLiteral("-")),
                             cell(3, QStringLiteral("CNPJ / CPF"), cnpjTransp)}),
                linhaCampos({cell(6, QStringLiteral("ENDEREÇO"), up(d.transpEndereco)),
                             cell(3, QStringLiteral("MUNICÍPIO"), up(d.transpMunicipio)),
                             cell(1, QStringLiteral("UF"), up(d.transpUf)),
                             cell(3, QStringLiteral("INSCRIÇÃO ESTADUAL"), up(d.transpIe))}),
                linhaCampos({cell(2, QStringLiteral("QUANTIDADE"),
                                  d.transpQtdVolumes && *d.transpQtdVolumes >= 1 ? QString::number(*d.transpQtdVolumes)
                                                                                 : QStringLiteral("-")),
                             cell(2, QStringLiteral("ESPÉCIE"), up(d.transpEspecie)),
                             cell(2, QStringLiteral("MARCA"), up(d.transpMarca)),
                             cell(2, QStringLiteral("NUMERAÇÃO"), up(d.transpNumeracao)),
                             cell(2, QStringLiteral("PESO BRUTO"), peso(d.transpPesoBruto)),
                             cell(2, QStringLiteral("PESO LÍQUIDO"), peso(d.transpPesoLiquido))})}));
  }

  // 9. items
  {
    auto t = std::make_shared<Tabela>();
    // Twelve weights for twelve columns; the headings and each item row below must keep this
    // number and order. They add up to 16, so a unit is about 35 points: the description gets
    // about 158 and the unit of measure about 21.
    t->pesos = {1.2, 4.5, 1.2, 0.8, 0.8, 0.6, 1.0, 1.3, 1.4, 1.3, 1.1, 0.8};
    // The literals are plain char strings with accents, hence the explicit decoding from UTF-8.
    for (const char* h : {"CÓDIGO", "DESCRIÇÃO DO PRODUTO / SERVIÇO", "NCM/SH", "CST", "CFOP", "UN", "QTD.",
                          "VLR. UNIT.", "VLR. TOTAL", "BC ICMS", "VLR. ICMS", "ALÍQ."})
      t->cabecalho.push_back(tableHeader(QString::fromUtf8(h)));
    t->fundoCabecalho = QColor(0xEE, 0xEE, 0xEE);
    for (const FiscalDocumentoItemModel& i : d.itens) {
      // What the customer pays for the item: 100.00 gross, 5.00 discount and 2.00 surcharge give
      // 97.00. The total can therefore differ from quantity times unit price.
      const qint64 total = i.valorTotalBrutoCentavos - i.valorDescontoCentavos + i.valorAcrescimoCentavos;
      // The same call with the same arguments feeds the sums in gerarDanfeNfeA4Pdf. Change both
      // together, or the columns will no longer add up to the tax box.
      const IcmsDoGrupo::Valores g = IcmsDoGrupo::doItem(i, d.modelo == QLatin1String("65"));
      // An item without a product code shows its item number. The rate is printed only with a
      // taxed base: an item with a rate of 18 and a base of 0 shows 0%, in line with the zero
      // amounts beside it.
      t->linhas.push_back({
          tableCell(i.codigoProduto.isEmpty() ? QString::number(i.numeroItem) : i.codigoProduto),
          tableCell(i.descricao, Qt::AlignLeft),
          tableCell(i.ncm),
          tableCell(i.csosnCstIcms),
          tableCell(i.cfop),
          tableCell(i.unidadeComercial),
          tableCell(CurrencyFormatter::formatQuantity(i.quantidadeComercial), Qt::AlignRight),
          tableCell(a4Moeda(i.valorUnitarioComercialCentavos), Qt::AlignRight),
          tableCell(a4Moeda(total), Qt::AlignRight, true),
          tableCell(a4Moeda(g.baseCentavos), Qt::AlignRight),
          tableCell(a4Moeda(g.icmsCentavos), Qt::AlignRight),
          tableCell(g.baseCentavos > 0 && i.aliquotaIcms > 0
                        ? CurrencyFormatter::formatQuantity(i.aliquotaIcms) + QLatin1Char('%')
                        : QStringLiteral("0%")),
      });
    }
    // The heading travels with the table instead of being a block of its own, which could be left
    // alone at the foot of a page.
    blocos.push_back(Bloco{nullptr, t, tituloSecao(QStringLiteral("DADOS DOS PRODUTOS / SERVIÇOS"))});
  }

  // 10. additional data
  {
    // The lines are collected in print order and each optional one is added only when it has
    // something to say, so a missing one leaves no gap.
    std::vector<Ptr> info{texto(QStringLiteral("INFORMAÇÕES COMPLEMENTARES"), Fonte{5.5, true, kCinzaMedio}),
                          espaco(2)};
    const Fonte f6{6, false, Qt::black};
    // Any one of the three is enough, so the sentence appears also when only the tax regime or
    // only the CRT has been filled in.
    if (e.crt == QStringLiteral("1") || e.crt == QStringLiteral("2") || e.regimeTributario == QStringLiteral("1"))
      info.push_back(texto(QStringLiteral("DOCUMENTO EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL. NÃO GERA "
                                          "DIREITO A CRÉDITO FISCAL DE IPI."),
                           f6));
    if (x.tributos && x.tributos->totalCentavos > 0) {
      // Taxes of 13.45 on a base of 100.00 are 1345 and 10000 centavos, which gives 13.45 percent.
      // A base of zero prints 0 instead of dividing by it.
      const double pct = x.baseTributos > 0 ? 100.0 * static_cast<double>(x.tributos->totalCentavos) /
                                                  static_cast<double>(x.baseTributos)
                                            : 0.0;
      info.push_back(texto(QStringLiteral("Valor aprox. dos tributos: ") + a4Moeda(x.tributos->totalCentavos) +
                               QStringLiteral(" (") + MaskUtils::formatarPercentual(pct) +
                               QStringLiteral("%) Fonte: ") + x.tributos->fonte + QLatin1Char('.'),
                           f6));
    }
    // One of the two above zero is enough to print the line, and it then shows both amounts.
    if (d.valorIbsCentavos > 0 || d.valorCbsCentavos > 0)
      info.push_back(texto(QStringLiteral("REFORMA TRIBUTÁRIA (EC 132/2023 - Transição 2026): Total IBS: ") +
                               a4Moeda(d.valorIbsCentavos) + QStringLiteral(" | Total CBS: ") +
                               a4Moeda(d.valorCbsCentavos) + QLatin1Char('.'),
                           Fonte{6, true, Qt::black}));
    if (cfgFiscal && cfgFiscal->informacoesComplementares && !cfgFiscal->informacoesComplementares->isEmpty())
      info.push_back(texto(*cfgFiscal->informacoesComplementares, f6));
    if (d.informacoesContribuinte && !d.informacoesContribuinte->trimmed().isEmpty())
      info.push_back(texto(d.informacoesContribuinte->trimmed(), f6));
    // the note's registered correction letter: the latest replaces the earlier ones
    const FiscalDocumentoEventoModel* carta = nullptr;
    // Points into d.eventos, which lives as long as this call, so nothing is copied. The order of
    // the list does not matter: sequences 1, 3, 2 leave 3. On equal sequences the first one found
    // stays.
    for (const FiscalDocumentoEventoModel& ev : d.eventos)
      if (ev.tipoEvento == QLatin1String("110110") && (!carta || ev.sequenciaEvento > carta->sequenciaEvento))
        carta = &ev;
    // All four values go into a single arg call, which replaces the markers in one pass. Chained
    // calls would also replace a %1 or %2 that happens to stand in the text of the correction.
    if (carta)
      info.push_back(
          texto(QStringLiteral("CARTA DE CORREÇÃO ELETRÔNICA nº %1 (Protocolo %2, %3): %4")
                    .arg(QString::number(carta->sequenciaEvento), carta->protocolo.value_or(QString()),
                         DateFormatter::formatDateTime(carta->dataEvento), carta->justificativa.value_or(QString())),
                Fonte{6, true, Qt::black}));
    info.push_back(espaco(1.5));
    // Printed for each document, so the box is not empty even when all the optional lines above
    // are absent.
    info.push_back(texto(QStringLiteral("Emissão: ") + x.dataEmissao + QLatin1Char(' ') + x.horaEmissao +
                             QStringLiteral(" | Operador: ") + x.operador + QStringLiteral(" | Terminal: ") +
                             x.terminal,
                         f6));
    CaixaOpcoes oEsq;
    oEsq.insEsq = oEsq.insDir = oEsq.insTopo = oEsq.insBase = 4;
    // A copy of the left options, so both halves have the same insets; the left border then serves
    // as the divider.
    CaixaOpcoes oDir = oEsq;
    oDir.borda.largura = 0.5;
    oDir.borda.topo = oDir.borda.base = oDir.borda.direita = false;
    CaixaOpcoes oBox;
    oBox.borda.largura = 0.5;
    oBox.alturaMinima = 60;  // grows rather than dropping a line
    // Heading and box form one block and move to the next page together. Stretching takes the
    // divider down to the bottom of the box, however many lines the left side has.
    bloco(coluna(
        {tituloSecao(QStringLiteral("DADOS ADICIONAIS")),
         caixa(linha({{caixa(coluna(std::move(info)), oEsq), 75},
                      {caixa(texto(QStringLiteral("RESERVADO AO FISCO"), Fonte{5.5, true, kCinzaMedio}), oDir), 25}},
                     true),
               oBox)}));
  }

  // 11. footer line
  {
    CaixaOpcoes o;
    o.insEsq = o.insDir = 4;
    o.insTopo = o.insBase = 2;
    const Ptr logo = buildPdfLogo(x.logoSistema);
    // Decoded again because the row needs the width as a number, which the element built above
    // does not give.
    const QImage img = x.logoSistema ? QImage::fromData(*x.logoSistema) : QImage();
    const double larguraLogo = img.isNull() ? 0 : 22.0 * img.width() / std::max(1, img.height());
    // Without a logo its cell has neither weight nor fixed width, and the gap is 0 too, so the
    // text starts at the margin. A logo of 400 x 100 pixels takes 88 points and a gap of 6.
    const Ptr esquerda =
        linha({{logo, 0, larguraLogo},
               {texto(QStringLiteral("Sistema Emissor Fiscal e Gestão Comercial"), Fonte{6.5, false, kCinzaMedio}), 1}},
              false, larguraLogo > 0 ? 6 : 0);
    // The clock is read while the blocks are built, so the time on the sheet is that of the
    // painting pass.
    const Ptr direita = texto(QStringLiteral("Operador: ") + x.operador + QStringLiteral(" | Terminal: ") + x.terminal +
                                  QStringLiteral(" | DANFE gerado em ") +
                                  DateFormatter::formatDateTime(QDateTime::currentDateTime(), true),
                              Fonte{6, false, kCinza}, Qt::AlignRight);
    bloco(coluna({espaco(3), caixa(linha({{esquerda, 1}, {direita, 1}}), o)}));
  }
  return blocos;
}

}  // namespace danfe_a4

// Resolves the texts, logos and sums into x first, then paints from it, so both layout passes see
// the same values. A logo that cannot be loaded is logged and the sheet is printed without it;
// failing to start the PDF or ending with no bytes throws an AppException. The result is the whole
// PDF in memory.
QByteArray FiscalDanfeService::gerarDanfeNfeA4Pdf(const ConfiguracaoDanfe& cfg, const FiscalDocumentoModel& d,
                                                  const EmpresaModel& e,
                                                  const std::optional<EmpresaFiscalConfigModel>& cfgFiscal,
                                                  const QString& operadorArg, const QString& terminalArg) const {
  danfe_a4::DadosDanfeA4 x;
  // The first non-blank name wins: the argument, the user's name in the document, the user's id,
  // the current user of the configuration, then a fixed word. The box is thus never empty.
  x.operador = operadorArg.trimmed();
  if (x.operador.isEmpty()) x.operador = danfe_a4::a4Aparado(d.usuarioNome);
  if (x.operador.isEmpty()) x.operador = danfe_a4::a4Aparado(d.usuarioId);
  if (x.operador.isEmpty()) x.operador = cfg.usuarioAtual.trimmed();
  if (x.operador.isEmpty()) x.operador = QStringLiteral("Administrador");
  x.terminal = terminalDoDocumento(d, terminalArg);

  // logos: the company's, else the product icon; the system logo for the footer
  QString caminhoLogo = danfe_a4::a4Aparado(e.logoPath);
  if (caminhoLogo.isEmpty()) caminhoLogo = cfg.logoPath.trimmed();
  std::optional<QByteArray> bytesLogo;
  if (!caminhoLogo.isEmpty()) {
    try {
      QString local = caminhoLogo;
      // A relative path that exists from the working folder is used as it is; otherwise the
      // storage service resolves it. Absolute paths are left alone.
      if (QFileInfo(local).isRelative() && !QFileInfo::exists(local))
        local = AppStorageService::instance().resolvePath(caminhoLogo);
      // A missing file or a folder leaves bytesLogo unset without a warning, and the icon below
      // takes over.
      if (QFileInfo(local).isFile()) bytesLogo = danfe_a4::lerArquivo(local);
    } catch (const std::exception& ex) {
      // Logged and not thrown on: the note has to be printable without its logo.
      Log::warn(QStringLiteral("[DANFE] Erro ao carregar logo da empresa para o DANFE: ") +
                QString::fromUtf8(ex.what()));
    }
  }
  if (bytesLogo && QImage::fromData(*bytesLogo).isNull()) {
    // a file that holds no image: the product icon instead
    Log::warn(QStringLiteral("[DANFE] Erro ao carregar logo da empresa para o DANFE: arquivo sem imagem legível"));
    // Needed for the next test to see that there is no logo and load the icon.
    bytesLogo.reset();
  }
  if (!bytesLogo || bytesLogo->isEmpty()) {
    bytesLogo = ImpressaoService::_carregarBytesAssetSync(QStringLiteral("assets/images/sistema/balcora_icone.png"));
    if (!bytesLogo)
      Log::warn(QStringLiteral("[DANFE] Erro ao carregar ícone padrão para o topo do DANFE: arquivo não encontrado"));
  }
  // If the icon is missing or unreadable too, the image stays null and the header switches to its
  // layout without a logo.
  if (bytesLogo) x.logoEmpresa = QImage::fromData(*bytesLogo);
  // Kept as bytes, unlike the company's logo; the footer decodes them each time it is built.
  x.logoSistema = ImpressaoService::_carregarBytesAssetSync(QStringLiteral("assets/images/sistema/balcora_logo_2.png"));
  if (!x.logoSistema)
    Log::warn(QStringLiteral("[DANFE] Erro ao carregar logo do sistema para o DANFE: arquivo não encontrado"));

  // emitter
  x.nomeFantasia = danfe_a4::a4Aparado(e.nomeFantasia);
  if (x.nomeFantasia.isEmpty()) x.nomeFantasia = cfg.nomeFantasia.trimmed();
  // Must come after the trade name is settled, since that is the last fallback before the fixed
  // text.
  x.razao = e.razaoSocial.trimmed();
  if (x.razao.isEmpty()) x.razao = cfg.razaoSocial.trimmed();
  if (x.razao.isEmpty()) x.razao = x.nomeFantasia;
  if (x.razao.isEmpty()) x.razao = QStringLiteral("EMPRESA EMITENTE");
  // The source is chosen before masking, so the configuration's number gets the same format as the
  // company's.
  x.cnpj = MaskUtils::formatarCpfCnpj(e.cnpj.isEmpty() ? cfg.cnpjCpf : e.cnpj);
  x.ie = e.inscricaoEstadual && !e.inscricaoEstadual->isEmpty() ? *e.inscricaoEstadual : cfg.inscricaoEstadual;
  // The address comes whole from one source. With a street in the company record it is joined as
  // "Rua A, 10 - Centro"; without one the configuration's ready-made line is used, so parts of two
  // addresses are not mixed.
  x.endereco = e.logradouro && !e.logradouro->isEmpty()
                   ? *e.logradouro + QStringLiteral(", ") + e.numero.value_or(QString()) + QStringLiteral(" - ") +
                         e.bairro.value_or(QString())
                   : cfg.endereco;
  // Used for the city line and again for the tax estimate below, so both refer to the same state.
  const QString uf = e.uf.isEmpty() ? cfg.uf : e.uf;
  x.cidadeLinha = (e.cidade && !e.cidade->isEmpty() ? *e.cidade : cfg.cidade) + QStringLiteral(" - ") + uf;
  // Only the company's CEP is masked; the configuration's is printed as stored.
  x.cep = e.cep && !e.cep->isEmpty() ? MaskUtils::formatarCep(*e.cep) : cfg.cep;
  x.fone = e.telefone && !e.telefone->isEmpty() ? *e.telefone : cfg.telefone;

  x.chave = caracteresChave(d.chaveAcesso);
  x.chaveEspacada = _formatarChaveEspacada(x.chave);
  // Pads with zeros to the form's width, 123 to 000000123 and series 1 to 001. Longer values are
  // not cut.
  x.numero = QString::number(d.numero).rightJustified(9, QLatin1Char('0'));
  x.serie = d.serie.rightJustified(3, QLatin1Char('0'));
  x.dataEmissao = DateFormatter::formatDate(d.dataEmissao);
  x.horaEmissao = DateFormatter::formatTime(d.dataEmissao, true);
  for (const FiscalDocumentoItemModel& i : d.itens) {
    const IcmsDoGrupo::Valores g = IcmsDoGrupo::doItem(i, d.modelo == QLatin1String("65"));
    x.baseIcmsItens += g.baseCentavos;
    x.icmsItens += g.icmsCentavos;
    // The same net amount as the item table's VLR. TOTAL column, so the percentage refers to what
    // that column adds up to.
    x.baseTributos += i.valorTotalBrutoCentavos + i.valorAcrescimoCentavos - i.valorDescontoCentavos;
  }
  // With no items, or a net sum of zero or less, the document's total serves as the base of the
  // percentage.
  if (x.baseTributos < 1) x.baseTributos = d.valorTotalCentavos;
  x.tributos = FiscalIbptService::instance().calcularTributosDocumento(d, uf);
  x.contingencia = d.isContingencia();
  x.autorizado = d.statusFiscal == StatusDocumentoFiscal::autorizado;

  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    // The inner scope ends the writer before the buffer is read. The buffer is declared outside
    // because the writer keeps writing to it until then.
    QPdfWriter writer(&buffer);
    // At 72 dots per inch one device unit is one point, the unit in which all sizes in this layout
    // are given.
    writer.setResolution(72);
    // No margins on the writer, because the layout keeps its own 16 points; margins in both places
    // would add up and push the content off the sheet.
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    writer.setCreator(QString());
    QPainter p;
    if (!p.begin(&writer)) throw AppException(QStringLiteral("Não foi possível gerar o PDF do DANFE."));
    p.setRenderHint(QPainter::Antialiasing, false);
    // Must come before paginar: the blocks measure their text on this writer, some of them already
    // while being built.
    DanfePdf::definirDispositivo(&writer, danfe_a4::a4FamiliaFonte());
    // The lambdas refer to local variables, which is fine because paginar has finished with them
    // when it returns. newPage acts on the writer while the painter stays active on it.
    DanfePdf::paginar(
        p, DanfePdf::Pagina{}, [&](int total) { return danfe_a4::blocosA4(x, d, e, cfgFiscal, total); },
        [&](int folha, int total) { return danfe_a4::cabecalhoA4(x, d, folha, total); }, [&] { writer.newPage(); });
    // The painter has to finish before the writer it paints on is destroyed at the end of this
    // scope.
    p.end();
    // Makes the layout let go of the writer, which is about to be destroyed, so that later
    // measuring does not use a dead device.
    DanfePdf::definirDispositivo(nullptr, danfe_a4::a4FamiliaFonte());
  }
  if (buffer.data().isEmpty()) throw AppException(QStringLiteral("Não foi possível gerar o PDF do DANFE."));
  return buffer.data();
}
