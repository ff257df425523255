// The DANFSe on one A4 page, laid out with the DANFEs' flow kit.
#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include "core/app_exception.h"
#include "core/utils/mask_utils.h"
#include "services/fiscal/danfe/danfe_pdf_layout.h"
#include "services/fiscal/danfe/nfse_danfse_service.h"
#include "services/printing/documento_impressao_apoio.h"
#include "services/printing/impressao_service.h"

// Named, so that its using-directive stays inside in unity builds.
namespace danfse_pdf {
using namespace DanfePdf;

// Greys of the labels, the secondary text and the section bars. Values print in black, so a label
// and its value stay distinct.
const QColor kCinza(0x61, 0x61, 0x61);
const QColor kCinzaEscuro(0x42, 0x42, 0x42);
const QColor kFundoSecao(0xEE, 0xEE, 0xEE);

// The family name is resolved on the first call and kept in a function-local static, so the font
// files are not asked for again on later calls. gerarDanfsePdf calls this twice for each PDF.
QString familia() {
  static const QString f = DanfePdf::familiaEmbarcada(
      QStringLiteral("DejaVu Sans"), {QStringLiteral("DejaVuSans.ttf"), QStringLiteral("DejaVuSans-Bold.ttf")});
  return f;
}

// Takes centavos, not reais: 98760 gives "R$ 987.60". The sign of a negative amount comes after
// the currency, as in "R$ -987.60", because _valor writes it.
QString moeda(qint64 c) { return QStringLiteral("R$ ") + NFSeDanfseService::_valor(c); }

// A bordered box that stacks under another one. With comTopo false it draws no top edge, since the
// bottom edge of the box above already serves as the line between them; drawing both would double
// it. alturaMinima is a floor, so taller content still grows the box. Without fundo the colour is
// an invalid QColor, which means no background was chosen.
Ptr moldura(Ptr conteudo, bool comTopo, double alturaMinima = 0, const QColor& fundo = {}) {
  CaixaOpcoes o;
  o.insEsq = o.insDir = 5;
  o.insTopo = o.insBase = 4;
  o.borda.largura = 1;
  o.borda.topo = comTopo;
  o.alturaMinima = alturaMinima;
  o.fundo = fundo;
  return caixa(std::move(conteudo), o);
}

// The shaded title bar of a section. It has no top edge of its own, so it has to follow directly
// under a bordered box; after an espaco it would stand open at the top.
Ptr secao(const QString& t) {
  CaixaOpcoes o;
  o.insEsq = o.insDir = 5;
  o.insTopo = o.insBase = 2;
  o.fundo = kFundoSecao;
  o.borda.largura = 1;
  o.borda.topo = false;
  return caixa(texto(t, Fonte{7, true, kCinzaEscuro}), o);
}

// One label over its value. The weight of 1 gives the cells of a row equal shares of its width,
// which is what lines up the columns of the two value rows, as both hold seven cells.
Celula celula(const QString& rotulo, const QString& valor) {
  CaixaOpcoes o;
  o.insEsq = o.insDir = 3;
  o.insTopo = o.insBase = 2;
  return {caixa(coluna({texto(rotulo, Fonte{6, false, kCinza}), texto(valor, Fonte{7, true, Qt::black})}), o), 1};
}

// Absent, empty or undecodable bytes all end as a null QImage, so callers need a single isNull
// test to decide whether to place the picture.
QImage imagemDe(const std::optional<QByteArray>& bytes) {
  if (!bytes || bytes->isEmpty()) return {};
  return QImage::fromData(*bytes);
}

// Tries the company's own file first, then the application's icon. A blank path, a file that does
// not open and a file that is not an image all leave logo null and lead to the same fallback. The
// result is null only when the icon fails too.
QImage logoDaEmpresa(const EmpresaModel& e) {
  QImage logo;
  if (e.logoPath && !e.logoPath->trimmed().isEmpty()) {
    QFile f(e.logoPath->trimmed());
    if (f.open(QIODevice::ReadOnly)) logo = QImage::fromData(f.readAll());
  }
  if (logo.isNull())
    logo = imagemDe(ImpressaoService::_carregarBytesAssetSync(QStringLiteral("assets/images/sistema/balcora_icone.png")));
  return logo;
}

// Builds the page from top to bottom as a flat list of blocks. The order matters beyond reading:
// the frames share their edges with the block above. Each call reads the images again and takes
// the current time for the footer, so two calls need not give identical lists.
std::vector<Bloco> blocos(const NfseDpsModel& d, const EmpresaModel& e, const NfseModel& n,
                          const ConfiguracaoDanfse& cfg) {
  std::vector<Bloco> b;
  // Wraps a piece as a block of its own, with the other two members of Bloco left null. It
  // captures b by reference and moves the piece in, so a Ptr handed over must not be used
  // afterwards.
  const auto bloco = [&b](Ptr p) { b.push_back(Bloco{std::move(p), nullptr, nullptr}); };
  // Replaces only an absent value. A present but empty string is kept and prints as nothing,
  // unlike the receipt's preenchido, which treats both alike.
  const auto ou = [](const std::optional<QString>& v, const QString& padrao) { return v ? *v : padrao; };

  // At most one banner is printed. The missing authorisation is tested first, and
  // comMarcaHomologacao also requires an authorised note, so the two cases cannot overlap.
  if (!n.isAutorizada()) {
    CaixaOpcoes o;
    o.insEsq = o.insDir = o.insTopo = o.insBase = 4;
    o.fundo = QColor(0xFF, 0xCD, 0xD2);
    o.borda.largura = 1.5;
    o.borda.cor = QColor(0xC6, 0x28, 0x28);
    bloco(caixa(texto(QStringLiteral("DOCUMENTO NÃO AUTORIZADO — SEM VALOR FISCAL"),
                      Fonte{8.5, true, QColor(0xB7, 0x1C, 0x1C)}, Qt::AlignHCenter),
                o));
    // The gap keeps the banner's border apart from the header frame, which draws its own top edge.
    bloco(espaco(4));
  } else if (NFSeDanfseService::comMarcaHomologacao(d, n)) {
    CaixaOpcoes o;
    o.insEsq = o.insDir = o.insTopo = o.insBase = 4;
    o.fundo = QColor(0xFE, 0xF3, 0xC7);
    o.borda.largura = 1.5;
    o.borda.cor = QColor(0xB4, 0x53, 0x09);
    bloco(caixa(
        texto(NFSeDanfseService::kMarcaHomologacao, Fonte{8.5, true, QColor(0x92, 0x40, 0x0E)}, Qt::AlignHCenter), o));
    bloco(espaco(4));
  }

  // header: logo, company, title, QR
  const Fonte oito{8, false, Qt::black};
  std::vector<Celula> cab;
  const QImage logo = logoDaEmpresa(e);
  // Weight 0 with a fixed width: 48 points of picture and 6 to spare. Without a logo the cell is
  // not added at all, and the weighted cells take up its room.
  if (!logo.isNull()) cab.push_back({imagem(logo, 48, 48), 0, 54});
  std::vector<Ptr> empresa{texto(e.nomeExibicao().toUpper(), Fonte{11, true, Qt::black}), texto(e.razaoSocial, oito),
                           texto(QStringLiteral("CNPJ: ") + NFSeDanfseService::_formatarCpfCnpj(e.cnpj) +
                                     QStringLiteral(" | IM: ") + ou(e.inscricaoMunicipal, QStringLiteral("ISENTO")),
                                 oito)};
  // The address line depends on the street alone. Once there is a street, a missing number becomes
  // "S/N" and a missing district leaves nothing after the dash.
  if (e.logradouro)
    empresa.push_back(texto(*e.logradouro + QStringLiteral(", ") + ou(e.numero, QStringLiteral("S/N")) +
                                QStringLiteral(" - ") + ou(e.bairro, QString()),
                            oito));
  empresa.push_back(texto(ou(e.cidade, QString()) + QLatin1Char('/') + e.uf + QStringLiteral(" - CEP: ") +
                              ou(e.cep, QString()),
                          oito));
  if (e.telefone || e.email)
    empresa.push_back(texto(QStringLiteral("Tel: ") + ou(e.telefone, QStringLiteral("-")) +
                                QStringLiteral(" | E-mail: ") + ou(e.email, QStringLiteral("-")),
                            oito));
  // The fixed cells of logo and QR code are set aside first; what remains is shared 5 to 4 between
  // the company and the title column.
  cab.push_back({coluna(std::move(empresa), true), 5});
  const Fonte normal{7.5, false, Qt::black};
  cab.push_back(
      {coluna({texto(QStringLiteral("DANFSe"), Fonte{14, true, Qt::black}, Qt::AlignHCenter),
               texto(QStringLiteral("Documento Auxiliar da NFS-e"), normal, Qt::AlignHCenter),
               texto(QStringLiteral("SISTEMA NACIONAL NFS-e"), Fonte{7.5, true, Qt::black}, Qt::AlignHCenter),
               texto(QStringLiteral("Nº ") + QString::number(n.numeroNfse).rightJustified(9, QLatin1Char('0')),
                     Fonte{12, true, Qt::black}, Qt::AlignHCenter),
               texto(QStringLiteral("Emissão: ") + n.dataEmissao.toString(NFSeDanfseService::_dtFormat), normal,
                     Qt::AlignHCenter),
               texto(QStringLiteral("Competência: ") + NFSeDanfseService::_formatarData(d.competencia), normal,
                     Qt::AlignHCenter),
               texto(QStringLiteral("Cód. Verificação: ") + ou(n.codigoVerificacao, QStringLiteral("N/A")),
                     Fonte{7.5, true, Qt::black}, Qt::AlignHCenter)},
              true),
       4});
  // modules enlarged without smoothing: a reader needs their edges sharp
  QImage qr = DocumentoImpressaoApoio::imagemQrCode(NFSeDanfseService::conteudoQr(n, cfg));
  // The null test covers content that yielded no QR image, in which case the header goes without
  // the cell. The factor is a whole number so that each source pixel becomes an equal 8 by 8
  // square: 33 pixels become 264, then drawn in 65 points.
  if (!qr.isNull()) {
    qr = qr.scaled(qr.width() * 8, qr.height() * 8, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    cab.push_back({imagem(qr, 65, 65), 0, 69});
  }
  // The header is the one frame drawn with a top edge. Those that follow pass false and close
  // against their neighbour above, so a new first frame would have to take over the true.
  bloco(moldura(linha(std::move(cab), false, 4), true));

  // key, with the whole key in the barcode (a 40-character cut would not identify the note)
  std::vector<Celula> chave{
      {coluna({texto(QStringLiteral("CHAVE DE ACESSO"), Fonte{7, false, kCinza}),
               textoLinhaUnica(NFSeDanfseService::_formatarChaveNacional(n.chaveAcesso), Fonte{9, true, Qt::black}),
               texto(QStringLiteral("DPS: Série ") + d.serie + QStringLiteral(" - Nº ") + QString::number(d.numero) +
                         QStringLiteral(" | Amb: ") +
                         (d.ambiente == QLatin1String("1") ? QStringLiteral("PRODUÇÃO") : QStringLiteral("HOMOLOGAÇÃO")),
                     Fonte{7, false, kCinza})}),
       6}};
  // An empty key, or one the Code 128 encoder does not accept, leaves the text cell alone in the
  // row, where it gets the full width.
  if (!n.chaveAcesso.isEmpty()) {
    // The width follows the number of modules, with 160 points as the least. 200 modules would
    // need 200 * 0.6 + 20 = 140 and get 160; 300 modules need and get 200.
    const CodigoBarras128 barras = CodigoBarras128::gerar(n.chaveAcesso);
    // at least 0.6 pt a module, so that a reader resolves the bars of a lettered key too
    if (barras.valido()) chave.push_back({codigoBarras(barras, 26), 0, std::max(160.0, barras.modulos * 0.6 + 20)});
  }
  bloco(moldura(linha(std::move(chave), false, 6), false));

  // taker
  bloco(secao(QStringLiteral("TOMADOR DO SERVIÇO")));
  // The CPF or CNPJ comes before the foreign identifier, and the fixed text is used when both are
  // absent. The result goes through _formatarCpfCnpj below, which hands back text it cannot mask,
  // so the fixed text prints as it stands.
  const QString documento = d.tomadorCnpjCpf ? *d.tomadorCnpjCpf
                            : d.tomadorIdEstrangeiro ? *d.tomadorIdEstrangeiro
                                                     : QStringLiteral("NÃO INFORMADO");
  const Fonte negrito{7.5, true, Qt::black};
  // Both rows use the weights 7 and 5, so their second columns start at the same place.
  std::vector<Ptr> tomador{
      linha({{texto(QStringLiteral("Nome / Razão Social: ") + d.tomadorRazao.toUpper(), negrito), 7},
             {texto(QStringLiteral("CPF/CNPJ: ") + NFSeDanfseService::_formatarCpfCnpj(documento), negrito), 5}},
            false, 8),
      linha({{texto(QStringLiteral("Município: ") + ou(d.tomadorMunicipioIbge, QString()) + QStringLiteral(" - UF: ") +
                        ou(d.tomadorUf, QString()),
                    normal),
              7},
             {texto(QStringLiteral("Inscrição Municipal: ") + ou(d.tomadorIm, QStringLiteral("ISENTO")), normal), 5}},
            false, 8)};
  // One contact is enough for the line to appear; the other then shows a dash. With neither, the
  // line is left out.
  if (d.tomadorEmail || d.tomadorTelefone)
    tomador.push_back(texto(QStringLiteral("E-mail: ") + ou(d.tomadorEmail, QStringLiteral("-")) +
                                QStringLiteral(" | Telefone: ") + ou(d.tomadorTelefone, QStringLiteral("-")),
                            normal));
  bloco(moldura(coluna(std::move(tomador)), false));

  // services: a fixed box, grown (never cut) by a longer description
  bloco(secao(QStringLiteral("DISCRIMINAÇÃO DOS SERVIÇOS")));
  // The national code is always printed, while the NBS and the tax classification add their own
  // labelled part only when present.
  QString codigos = QStringLiteral("Cód. Tributação Nacional: ") + d.codigoTributacaoNacional + QLatin1Char(' ');
  if (d.nbsCodigo) codigos += QStringLiteral("| NBS: ") + *d.nbsCodigo;
  if (d.cclassTrib) codigos += QStringLiteral(" | Classif. Tributária: ") + *d.cclassTrib;
  bloco(moldura(coluna({texto(codigos, negrito),
                        texto(QStringLiteral("Local da Prestação: Município IBGE ") + d.municipioPrestacaoIbge,
                              Fonte{7, false, kCinza}),
                        espaco(2), regra(0.5, kCinza), espaco(3),
                        texto(d.discriminacaoServico, Fonte{9, false, Qt::black})}),
                false, 160));

  // values
  bloco(secao(QStringLiteral("VALORES DA PRESTAÇÃO E TRIBUTAÇÃO")));
  // Amounts are printed as the DPS holds them, zeros included, so the grid keeps its shape from
  // one note to the next. The receipt differs here: it drops the discount and deduction rows when
  // they are not above zero.
  bloco(moldura(
      coluna({linha({celula(QStringLiteral("VALOR DO SERVIÇO"), moeda(d.valorServicoCentavos)),
                     celula(QStringLiteral("DESC. INCONDICIONADO"), moeda(d.valorDescontoIncondicionadoCentavos)),
                     celula(QStringLiteral("DEDUÇÕES LEGAIS"), moeda(d.valorDeducoesCentavos)),
                     celula(QStringLiteral("BASE DE CÁLCULO ISS"), moeda(d.baseCalculoIssCentavos)),
                     celula(QStringLiteral("ALÍQUOTA ISS"), MaskUtils::formatarPercentual(d.aliquotaIss) + QLatin1Char('%')),
                     celula(QStringLiteral("VALOR DO ISSQN"), moeda(d.valorIssCentavos)),
                     celula(QStringLiteral("ISS RETIDO"), d.issRetido ? QStringLiteral("SIM") : QStringLiteral("NÃO"))}),
              linha({celula(QStringLiteral("RET. PIS"), moeda(d.valorRetPisCentavos)),
                     celula(QStringLiteral("RET. COFINS"), moeda(d.valorRetCofinsCentavos)),
                     celula(QStringLiteral("RET. INSS"), moeda(d.valorRetInssCentavos)),
                     celula(QStringLiteral("RET. IRRF"), moeda(d.valorRetIrCentavos)),
                     celula(QStringLiteral("RET. CSLL"), moeda(d.valorRetCsllCentavos)),
                     celula(QStringLiteral("IBS (RTC)"), moeda(d.valorIbsCentavos)),
                     celula(QStringLiteral("CBS (RTC)"), moeda(d.valorCbsCentavos))})}),
      false));
  // The net value is read from the DPS and not recomputed from the cells above. The 0 for
  // alturaMinima is there only to reach the background argument.
  bloco(moldura(linha({{texto(QStringLiteral("VALOR LÍQUIDO DA NOTA FISCAL DE SERVIÇO:"), Fonte{10, true, Qt::black}), 1},
                       {texto(moeda(d.valorLiquidoCentavos), Fonte{14, true, QColor(0x2E, 0x7D, 0x32)}, Qt::AlignRight),
                        1}}),
                false, 0, QColor(0xF5, 0xF5, 0xF5)));

  // remarks: the Simples Nacional statement only for a company that is in it
  bloco(secao(QStringLiteral("INFORMAÇÕES COMPLEMENTARES / OBSERVAÇÕES")));
  // the special regime the DPS declares (its regEspTrib), not the company's tax regime
  QString obs = QStringLiteral("Regime Especial: ") + NFSeDanfseService::regimeEspecial(d.prestadorRegEspTrib);
  if (e.isSimplesNacional())
    obs += QStringLiteral(" | Documento emitido por ME ou EPP optante pelo Simples Nacional nos termos da LC 123/2006.");
  obs += QStringLiteral(" | Consulta da autenticidade disponível no Portal Nacional da NFS-e através da chave de acesso.");
  // At least 40 points high, so a short remark still leaves a visible box.
  bloco(moldura(texto(obs, Fonte{7, false, kCinzaEscuro}), false, 40));

  // footer
  bloco(espaco(6));
  std::vector<Celula> rodape;
  const QImage marca =
      imagemDe(ImpressaoService::_carregarBytesAssetSync(QStringLiteral("assets/images/sistema/balcora_logo_2.png")));
  // The height is fixed at 22 points and the width follows the picture's proportions: 300 by 100
  // pixels give 22 * 300 / 100 = 66 points, in a cell of 70. Starting from 22.0 keeps the division
  // out of integer arithmetic.
  if (!marca.isNull()) {
    const double w = 22.0 * marca.width() / std::max(1, marca.height());
    rodape.push_back({imagem(marca, w, 22), 0, w + 4});
  }
  rodape.push_back({texto(QStringLiteral("Sistema Emissor Fiscal e Gestão Comercial"), Fonte{6.5, false, kCinza}), 1});
  // The moment the PDF is composed, not the issue date shown in the header, so regenerating a note
  // changes this text.
  rodape.push_back({texto(QStringLiteral("DANFSe gerado em ") +
                              QDateTime::currentDateTime().toString(NFSeDanfseService::_dtFormat),
                          Fonte{6, false, kCinza}, Qt::AlignRight),
                    1});
  bloco(linha(std::move(rodape)));
  return b;
}

}  // namespace danfse_pdf

// The codes are not contiguous: 7 and 8 have no name here. A code without a name comes back as its
// number, so 7 prints as "7" and is not lost.
QString NFSeDanfseService::regimeEspecial(int regEspTrib) {
  switch (regEspTrib) {
    case 0:
      return QStringLiteral("Nenhum");
    case 1:
      return QStringLiteral("Ato Cooperado (Cooperativa)");
    case 2:
      return QStringLiteral("Estimativa");
    case 3:
      return QStringLiteral("Microempresa Municipal");
    case 4:
      return QStringLiteral("Notário ou Registrador");
    case 5:
      return QStringLiteral("Profissional Autônomo");
    case 6:
      return QStringLiteral("Sociedade de Profissionais");
    case 9:
      return QStringLiteral("Outros");
    default:
      return QString::number(regEspTrib);
  }
}

// Composes into memory. The buffer is declared outside the inner block because the writer writes
// to it and must be gone first; the bytes are read only after the painter has ended and the writer
// is destroyed, when the PDF is complete.
QByteArray NFSeDanfseService::gerarDanfsePdf(const NfseDpsModel& dps, const EmpresaModel& empresa,
                                             const NfseModel& nfse, const ConfiguracaoDanfse& config) const {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    // At 72 dots per inch one device unit is one point, so the sizes in blocos and the margin
    // below are plain points. Another resolution would rescale the whole layout.
    writer.setResolution(72);
    // The writer's own margins are zero because the layout applies its margin itself, through
    // pagina.margem; setting both would add them up.
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    writer.setCreator(QString());
    writer.setTitle(QStringLiteral("DANFSe ") + nfse.chaveAcesso);
    QPainter p;
    if (!p.begin(&writer)) throw AppException(QStringLiteral("Não foi possível gerar o PDF do DANFSe."));
    p.setRenderHint(QPainter::Antialiasing, false);
    // Hands the kit the writer and the font family before anything is laid out. The matching call
    // with nullptr after p.end() takes the pointer back before the writer goes out of scope.
    DanfePdf::definirDispositivo(&writer, danfse_pdf::familia());
    DanfePdf::Pagina pagina;
    pagina.margem = 20;
    // The first callback supplies the blocks and ignores its argument, the second contributes a
    // piece of zero height, and the third starts a new page on the writer when the kit asks for
    // one.
    DanfePdf::paginar(
        p, pagina, [&](int) { return danfse_pdf::blocos(dps, empresa, nfse, config); },
        [](int, int) { return DanfePdf::espaco(0); }, [&] { writer.newPage(); });
    p.end();
    DanfePdf::definirDispositivo(nullptr, danfse_pdf::familia());
  }
  // A last check on the result: an empty buffer is reported as an error and is not returned as a
  // PDF of zero bytes.
  if (buffer.data().isEmpty()) throw AppException(QStringLiteral("Não foi possível gerar o PDF do DANFSe."));
  return buffer.data();
}
