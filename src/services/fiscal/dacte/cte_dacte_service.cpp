/*
 * Draws the DACTE, the printed form of a CT-e, as an A4 PDF held in memory. gerarDactePdf prepares
 * the PDF writer and painter, registers the writer with the DanfePdf layout functions and lets
 * them paginate. The content comes from blocos, which turns the record and the company into a list
 * of blocks in printing order, using the small helpers above it for cells, frames and coloured
 * bands. The static formatting functions work on plain text and return input of an unexpected
 * length unchanged. Missing images are left out without stopping the document.
 */
#include "services/fiscal/dacte/cte_dacte_service.h"

#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include "core/app_exception.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/mask_utils.h"
#include "models/empresa_model.h"
#include "services/fiscal/cte_xml_builder.h"
#include "services/fiscal/danfe/danfe_pdf_layout.h"
#include "services/printing/documento_impressao_apoio.h"
#include "services/printing/impressao_service.h"

// Named, so that its using-directive stays inside in unity builds.
namespace dacte_pdf {
using namespace DanfePdf;

const QColor kRotulo(0x61, 0x61, 0x61);
const QColor kCaixa(0x42, 0x42, 0x42);

// The embedded fonts are requested once, on first use. The stored family name is then reused, so
// both calls that set the drawing device pass the same one.
QString familia() {
  static const QString f = DanfePdf::familiaEmbarcada(
      QStringLiteral("DejaVu Sans"), {QStringLiteral("DejaVuSans.ttf"), QStringLiteral("DejaVuSans-Bold.ttf")});
  return f;
}

QString moeda(qint64 c) { return CurrencyFormatter::formatCentavos(c); }
// Used for the issuer, where a missing IE is printed as exempt; parties go through ieImpressa
// instead.
QString ouIsento(const std::optional<QString>& ie) {
  return ie && !ie->trimmed().isEmpty() ? ie->trimmed() : QStringLiteral("ISENTO");
}

// A party without an IE is not a contributor: nothing is printed rather than a false "ISENTO".
QString ieImpressa(const std::optional<QString>& ie) { return ie ? ie->trimmed() : QString(); }

// Eight digits are split as "01001000" to "01001-000". Any other count is printed as bare digits,
// and an absent CEP as nothing.
QString cepImpresso(const std::optional<QString>& cep) {
  const QString d = DocumentNormalizer::normalizeDigits(cep.value_or(QString()));
  return d.size() == 8 ? d.left(5) + QLatin1Char('-') + d.mid(5) : d;
}

// Joins only the parts that are present, so gaps leave no stray dashes: street "Rua A" without a
// number and district "Centro" give "Rua A, S/N - Centro". Without a street the number is dropped
// too, as it would mean nothing alone.
QString enderecoImpresso(const CteParticipanteModel& p) {
  const auto presente = [](const std::optional<QString>& v) { return v ? v->trimmed() : QString(); };
  QStringList partes;
  if (const QString l = presente(p.logradouro); !l.isEmpty()) {
    const QString n = presente(p.numero);
    partes << l + QStringLiteral(", ") + (n.isEmpty() ? QStringLiteral("S/N") : n);
  }
  for (const auto& v : {p.complemento, p.bairro})
    if (const QString t = presente(v); !t.isEmpty()) partes << t;
  return partes.join(QStringLiteral(" - "));
}

Ptr secao(const QString& t) { return texto(t, Fonte{7.5, true, Qt::black}); }

// A small grey label above a bold value. `peso` is the cell's share of the row's width relative to
// its neighbours, so just the proportions within one row matter.
Celula campo(const QString& rotulo, const QString& valor, double peso = 1) {
  CaixaOpcoes o;
  o.insEsq = o.insDir = 4;
  o.insTopo = o.insBase = 2;
  return {
      caixa(coluna({texto(rotulo, Fonte{6, false, kRotulo}), espaco(1), texto(valor, Fonte{7.5, true, Qt::black})}), o),
      peso};
}

// A bordered, centred variant of `campo` for the header's short numbers; its weight is fixed at 1,
// so the boxes in a row are equally wide.
Celula caixaInfo(const QString& rotulo, const QString& valor) {
  CaixaOpcoes o;
  o.insEsq = o.insDir = 2;
  o.insTopo = o.insBase = 2;
  o.borda.largura = 0.5;
  return {caixa(coluna({texto(rotulo, Fonte{6, false, kCaixa}, Qt::AlignHCenter),
                        texto(valor, Fonte{9, true, Qt::black}, Qt::AlignHCenter)}),
                o),
          1};
}

// Frames are stacked directly on each other. A frame below another passes false for `comTopo`,
// since the lower border of the one above already draws the dividing line, which would otherwise
// appear twice.
Ptr moldura(Ptr conteudo, bool comTopo) {
  CaixaOpcoes o;
  o.insEsq = o.insDir = 4;
  o.insTopo = o.insBase = 3;
  o.borda.largura = 1;
  o.borda.topo = comTopo;
  return caixa(std::move(conteudo), o);
}

Ptr faixa(const QString& t, const QColor& cor, const QColor& fundo, const QColor& borda) {
  CaixaOpcoes o;
  o.insEsq = o.insDir = 4;
  o.insTopo = o.insBase = 4;
  o.fundo = fundo;
  o.borda.largura = 1;
  o.borda.cor = borda;
  return caixa(texto(t, Fonte{8.5, true, cor}, Qt::AlignHCenter), o);
}

// Absent, empty and undecodable bytes all end as a null QImage, so callers need a single isNull()
// test.
QImage imagemDe(const std::optional<QByteArray>& bytes) {
  if (!bytes || bytes->isEmpty()) return {};
  return QImage::fromData(*bytes);
}

// A file that cannot be opened gives nullopt, which imagemDe turns into a null image, so a moved
// logo does not prevent printing.
std::optional<QByteArray> lerArquivo(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return f.readAll();
}

QString nomeTomador(TomadorTipoCte t) { return nomeTomadorTipoCte(t).toUpper(); }

// Builds the whole content anew at each call and keeps nothing between calls. The order of the
// vector is the order on paper.
std::vector<Bloco> blocos(const CteModel& c, const EmpresaModel& e, const QString& portal, const QString& qrBase) {
  std::vector<Bloco> b;
  const auto bloco = [&b](Ptr p) { b.push_back(Bloco{std::move(p), nullptr, nullptr}); };
  // Contingency is tested first and takes precedence over "not authorised". The test-environment
  // band comes in addition to the contingency band or on an authorised document; an unauthorised
  // one already says that it has no fiscal value. At most two bands result.
  if (c.isContingencia()) {
    bloco(faixa(QStringLiteral("DACTE EMITIDO EM CONTINGÊNCIA — PENDENTE DE AUTORIZAÇÃO PELA SEFAZ"),
                QColor(0xFF, 0x6F, 0x00), QColor(0xFF, 0xEC, 0xB3), QColor(0xFF, 0x8F, 0x00)));
  } else if (!c.isAutorizado()) {
    bloco(faixa(QStringLiteral("DOCUMENTO NÃO AUTORIZADO PELA SEFAZ — SEM VALOR FISCAL"), QColor(0xB7, 0x1C, 0x1C),
                QColor(0xFF, 0xCD, 0xD2), QColor(0xC6, 0x28, 0x28)));
  }
  // a test document stays one on paper, authorised or not
  if (c.ambiente.trimmed() == QLatin1String("2") && (c.isContingencia() || c.isAutorizado()))
    bloco(faixa(QStringLiteral("DACTE EMITIDO EM AMBIENTE DE HOMOLOGAÇÃO — SEM VALOR FISCAL"), QColor(0x42, 0x42, 0x42),
                QColor(0xEE, 0xEE, 0xEE), QColor(0x9E, 0x9E, 0x9E)));
  // The gap separates bands from the header, so it is added only when there is a band.
  if (!b.empty()) bloco(espaco(4));

  // header
  QImage logo;
  // Tried in order: the company's logo, then the built-in icon. A logo that exists but cannot be
  // decoded also leads to the icon, because the test is on the image and not on the path.
  if (e.logoPath && !e.logoPath->trimmed().isEmpty()) logo = imagemDe(lerArquivo(*e.logoPath));
  if (logo.isNull())
    logo =
        imagemDe(ImpressaoService::_carregarBytesAssetSync(QStringLiteral("assets/images/sistema/balcora_icone.png")));
  // Name and CNPJ come from the record where it has them and otherwise from the company, the same
  // preference the XML follows.
  const QString nome = (c.emitenteNome.trimmed().isEmpty() ? e.razaoSocial : c.emitenteNome).toUpper();
  const QString cnpj = c.emitenteCnpj.trimmed().isEmpty() ? e.cnpj : c.emitenteCnpj;
  const Fonte oito{8, false, Qt::black};
  std::vector<Celula> cab;
  // Weight 0 with a width of 52 reserves a fixed column: 48 points of image and 4 of space.
  // Without an image the cell is omitted and the text cells share the full row.
  if (!logo.isNull()) cab.push_back({imagem(logo, 48, 48), 0, 52});
  cab.push_back({coluna({texto(nome, Fonte{11, true, Qt::black}),
                         texto(QStringLiteral("CNPJ: ") + CteDacteService::formatarCpfCnpj(cnpj) +
                                   QStringLiteral("  -  IE: ") + ouIsento(e.inscricaoEstadual),
                               oito),
                         texto(e.logradouro.value_or(QString()) + QStringLiteral(", ") +
                                   e.numero.value_or(QStringLiteral("S/N")) + QStringLiteral(" - ") +
                                   e.bairro.value_or(QString()),
                               oito),
                         texto(e.cidade.value_or(c.municipioInicioNome) + QStringLiteral(" - ") + e.uf +
                                   QStringLiteral("  |  RNTRC: ") + c.rntrc,
                               oito)}),
                 3});
  CaixaOpcoes regra;
  // Three sides are switched off, which leaves the left border as a vertical rule between the
  // issuer and the title block. The minimum height keeps that rule long even when there is little
  // text.
  regra.borda.largura = 0.5;
  regra.borda.topo = regra.borda.direita = regra.borda.base = false;
  regra.alturaMinima = 65;
  regra.insEsq = 6;
  cab.push_back(
      {caixa(coluna({texto(QStringLiteral("DACTE"), Fonte{14, true, Qt::black}, Qt::AlignHCenter),
                     texto(QStringLiteral("Documento Auxiliar do Conhecimento de Transporte Eletrônico"),
                           Fonte{6.5, false, Qt::black}, Qt::AlignHCenter),
                     espaco(2),
                     linha({caixaInfo(QStringLiteral("MODELO"), QStringLiteral("57")),
                            caixaInfo(QStringLiteral("SÉRIE"), c.serie),
                            caixaInfo(QStringLiteral("NÚMERO"), QString::number(c.numero)),
                            caixaInfo(QStringLiteral("FL"), QStringLiteral("1/1"))}),
                     espaco(2),
                     texto(QStringLiteral("EMISSÃO: ") + c.dataEmissao.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                           Fonte{7, false, Qt::black})}),
             regra),
       2.4});
  // The first frame of the stack, hence the one with its own top border.
  bloco(moldura(linha(std::move(cab)), true));

  // key
  const CodigoBarras128 barras = CodigoBarras128::gerar(c.chaveAcesso);
  std::vector<Ptr> chave;
  // A key that cannot be encoded costs the bars only; the text of the key below is still printed.
  if (barras.valido()) chave.push_back(codigoBarras(barras, 38));
  chave.push_back(texto(QStringLiteral("CHAVE DE ACESSO: ") + CteDacteService::formatarChaveAcesso(c.chaveAcesso),
                        Fonte{8.5, true, Qt::black}, Qt::AlignHCenter));
  chave.push_back(texto(QStringLiteral("Consulta de autenticidade no portal nacional do CT-e: ") + portal,
                        Fonte{6.5, false, Qt::black}, Qt::AlignHCenter));
  // Protocol and date fall back independently, so a record with neither reads "NÃO AUTORIZADO  -
  // PENDENTE".
  chave.push_back(texto(QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO: ") +
                            c.protocolo.value_or(QStringLiteral("NÃO AUTORIZADO")) + QStringLiteral("  -  ") +
                            (c.dataAutorizacao ? c.dataAutorizacao->toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                                               : QStringLiteral("PENDENTE")),
                        Fonte{8, true, Qt::black}, Qt::AlignHCenter));
  bloco(moldura(coluna(std::move(chave)), false));

  // The weights add up to 12 (2 + 4 + 3 + 3), as do those of the party rows below.
  bloco(moldura(
      linha(
          {campo(QStringLiteral("CFOP"), c.cfopCodigo, 2),
           campo(QStringLiteral("NATUREZA DA OPERAÇÃO"), c.naturezaOperacao.toUpper(), 4),
           campo(QStringLiteral("INÍCIO DA PRESTAÇÃO"), c.municipioInicioNome + QStringLiteral(" - ") + c.ufInicio, 3),
           campo(QStringLiteral("TÉRMINO DA PRESTAÇÃO"), c.municipioFimNome + QStringLiteral(" - ") + c.ufFim, 3)}),
      false));

  // These three lambdas serve sender, recipient and taker alike, so a change in format reaches all
  // of them.
  const auto parte = [](const CteParticipanteModel& p) {
    return p.razaoSocial + QStringLiteral("  (") + CteDacteService::formatarCpfCnpj(p.cnpjCpf) + QLatin1Char(')');
  };
  const auto municipio = [](const CteParticipanteModel& p) { return p.municipioNome + QStringLiteral(" - ") + p.uf; };
  const auto endereco = [](const CteParticipanteModel& p) {
    // With weights 9 and 3 the CEP starts where the municipality does in the row above (6 + 3 of
    // 12), so the columns line up. Keep the sums equal when changing a width.
    return linha({campo(QStringLiteral("ENDEREÇO"), enderecoImpresso(p), 9),
                  campo(QStringLiteral("CEP"), cepImpresso(p.cep), 3)});
  };
  // The taker may be one of the parties already shown. His data are printed again in full, and the
  // type beside them tells which role pays.
  const CteParticipanteModel& toma = c.tomador();
  bloco(
      moldura(coluna({linha({campo(QStringLiteral("REMETENTE"), parte(c.remetente), 6),
                             campo(QStringLiteral("IE REMETENTE"), ieImpressa(c.remetente.inscricaoEstadual), 3),
                             campo(QStringLiteral("MUNICÍPIO / UF"), municipio(c.remetente), 3)}),
                      endereco(c.remetente),
                      linha({campo(QStringLiteral("DESTINATÁRIO"), parte(c.destinatario), 6),
                             campo(QStringLiteral("IE DESTINATÁRIO"), ieImpressa(c.destinatario.inscricaoEstadual), 3),
                             campo(QStringLiteral("MUNICÍPIO / UF"), municipio(c.destinatario), 3)}),
                      endereco(c.destinatario),
                      linha({campo(QStringLiteral("TOMADOR DO SERVIÇO"), parte(toma), 6),
                             campo(QStringLiteral("TIPO TOMADOR"), nomeTomador(c.tomadorTipo), 3),
                             campo(QStringLiteral("MUNICÍPIO / UF"), municipio(toma), 3)}),
                      endereco(toma)}),
              false));

  std::vector<Celula> valores;
  // At most four components fit beside the two totals, giving six cells in the row. The totals
  // come from the record and cover all components, so with more than four the printed ones need
  // not add up to them.
  for (int i = 0; i < c.componentes.size() && i < 4; ++i)
    valores.push_back(campo(c.componentes.at(i).nome.toUpper(), moeda(c.componentes.at(i).valorCentavos)));
  valores.push_back(campo(QStringLiteral("VALOR TOTAL PRESTAÇÃO"), moeda(c.valorTotalPrestacaoCentavos)));
  valores.push_back(campo(QStringLiteral("VALOR A RECEBER"), moeda(c.valorAReceberCentavos)));
  bloco(moldura(
      coluna({secao(QStringLiteral("COMPONENTES DO VALOR DA PRESTAÇÃO DO SERVIÇO")), linha(std::move(valores))}),
      false));

  std::vector<Celula> imp{
      campo(QStringLiteral("CST ICMS"), c.cstIcms),
      campo(QStringLiteral("BASE CÁLCULO ICMS"), moeda(c.baseCalculoIcmsCentavos)),
      campo(QStringLiteral("ALÍQUOTA ICMS"), MaskUtils::formatarQuantidade(c.aliquotaIcms, 2) + QStringLiteral(" %")),
      campo(QStringLiteral("VALOR ICMS"), moeda(c.valorIcmsCentavos))};
  // The same condition as in the XML: the IBS amount decides for both cells, so they appear or
  // disappear together.
  if (c.valorIbsCentavos > 0) {
    imp.push_back(campo(QStringLiteral("IBS (2026)"), moeda(c.valorIbsCentavos)));
    imp.push_back(campo(QStringLiteral("CBS (2026)"), moeda(c.valorCbsCentavos)));
  }
  bloco(moldura(linha(std::move(imp)), false));

  // Every document of the record is listed. A key that is not 44 characters long is shown as it
  // stands, because formatarChaveCurta leaves it alone.
  QStringList refs;
  for (const CteDocumentoOriginarioModel& d : c.documentos)
    refs << QStringLiteral("NF-e: ") + CteDacteService::formatarChaveCurta(d.chaveLimpa());
  bloco(moldura(coluna({secao(QStringLiteral("DADOS DA CARGA E DOCUMENTOS ORIGINÁRIOS (NF-e)")),
                        linha({campo(QStringLiteral("PRODUTO PREDOMINANTE"), c.produtoPredominante.toUpper(), 4),
                               campo(QStringLiteral("PESO BRUTO"),
                                     MaskUtils::formatarQuantidade(c.pesoBrutoKg(), 2) + QStringLiteral(" KG"), 3),
                               campo(QStringLiteral("VALOR DA CARGA"), moeda(c.valorTotalCargaCentavos), 3),
                               campo(QStringLiteral("QTD NF-e"), QString::number(c.documentos.size()), 2)}),
                        texto(QStringLiteral("DOCUMENTOS ORIGINÁRIOS:"), Fonte{6.5, false, kRotulo}),
                        texto(refs.join(QStringLiteral("   ")), Fonte{6.5, false, Qt::black})}),
                false));
  bloco(espaco(10));

  // Blank remarks are replaced by a general sentence. The test ignores surrounding blanks, but a
  // real text is printed exactly as recorded.
  std::vector<Ptr> obs{
      secao(QStringLiteral("OBSERVAÇÕES / INFORMAÇÕES ADICIONAIS")),
      texto(c.informacoesAdicionais && !c.informacoesAdicionais->trimmed().isEmpty()
                ? *c.informacoesAdicionais
                : QStringLiteral("Transporte rodoviário de cargas sujeito às regras fiscais vigentes."),
            Fonte{7, false, Qt::black}),
      espaco(6)};
  const QImage marca =
      imagemDe(ImpressaoService::_carregarBytesAssetSync(QStringLiteral("assets/images/sistema/balcora_logo_2.png")));
  // The footer shares the column of the remarks, to the left of the QR code, and is not tied to
  // the bottom of the page.
  std::vector<Celula> rodape;
  // Scaled to a height of 22 with the proportions kept: an image of 200 by 50 gets 22 * 200 / 50 =
  // 88 points, in a cell of 92 to leave a gap. The literal 22.0 makes this a floating-point
  // division, and std::max rules out a zero divisor.
  if (!marca.isNull())
    rodape.push_back({imagem(marca, 22.0 * marca.width() / std::max(1, marca.height()), 22), 0,
                      22.0 * marca.width() / std::max(1, marca.height()) + 4});
  rodape.push_back({texto(QStringLiteral("Sistema Emissor Fiscal e Gestão Comercial"), Fonte{6.5, false, kRotulo}), 1});
  obs.push_back(linha(std::move(rodape)));
  // modules enlarged without smoothing: a reader needs their edges sharp
  QImage qr = DocumentoImpressaoApoio::imagemQrCode(CteXmlBuilder::urlQrCode(c.chaveAcesso, c.ambiente, qrBase));
  // The factor is a whole number, so each pixel becomes an even block of 8 by 8: a side of 33
  // grows to 264 pixels. The image is then fitted into 65 points when drawn.
  if (!qr.isNull()) qr = qr.scaled(qr.width() * 8, qr.height() * 8, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  std::vector<Celula> fim{{coluna(std::move(obs)), 1}};
  // If no QR image could be made, the cell is left out and the remarks take the whole width.
  if (!qr.isNull()) fim.push_back({imagem(qr, 65, 65), 0, 65});
  bloco(linha(std::move(fim), false, 8));
  return b;
}

}  // namespace dacte_pdf

CteDacteService& CteDacteService::instance() {
  static CteDacteService s;
  return s;
}

QString CteDacteService::urlPortalPadrao() { return QStringLiteral("https://www.cte.fazenda.gov.br/portal"); }

// Splits a key into eleven groups of four, as printed on fiscal documents. Any other length is
// returned whole, so an incomplete key stays visible as such.
QString CteDacteService::formatarChaveAcesso(const QString& chave) {
  if (chave.size() != 44) return chave;
  QStringList grupos;
  for (int i = 0; i < 44; i += 4) grupos << chave.mid(i, 4);
  return grupos.join(QLatin1Char(' '));
}

QString CteDacteService::formatarCpfCnpj(const QString& documento) {
  const QString d = DocumentNormalizer::documentCharacters(documento);
  // A CNPJ may contain letters, a CPF may not. Hence the digit test applies to the 11-character
  // case alone.
  const bool soDigitos = DocumentNormalizer::normalizeDigits(d) == d;
  // Cut at 2, 5, 8 and 12: "12ABC34501DE35" becomes "12.ABC.345/01DE-35".
  if (d.size() == 14)
    return QStringLiteral("%1.%2.%3/%4-%5").arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
  if (d.size() == 11 && soDigitos)
    return QStringLiteral("%1.%2.%3-%4").arg(d.mid(0, 3), d.mid(3, 3), d.mid(6, 3), d.mid(9, 2));
  // Returns the argument and not the reduced form, so a document of unknown shape keeps the
  // punctuation it came with.
  return documento;
}

QString CteDacteService::formatarChaveCurta(const QString& chave) {
  if (chave.size() != 44) return chave;
  // In a key of 44 characters the series occupies positions 22-24 and the number 25-33, counted
  // from zero. Series 001 and number 000001234 give "...000001234 (Série 001)".
  return QStringLiteral("...") + chave.mid(25, 9) + QStringLiteral(" (Série ") + chave.mid(22, 3) + QLatin1Char(')');
}

// Returns the finished PDF as bytes, or throws AppException; an empty result is not handed out. A
// blank `urlPortal` means the default portal, while `urlQrCode` goes on as given and is resolved
// when the QR address is built.
QByteArray CteDacteService::gerarDactePdf(const CteModel& cte, const EmpresaModel& empresa, const QString& urlPortal,
                                          const QString& urlQrCode) const {
  const QString portal = urlPortal.trimmed().isEmpty() ? urlPortalPadrao() : urlPortal.trimmed();
  // Declared outside the inner block so that it outlives the writer, which holds a pointer to it.
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    // The inner scope destroys painter and writer before the buffer is read below, so the PDF is
    // complete by then.
    QPdfWriter writer(&buffer);
    // At 72 dots per inch one device unit is one point. All sizes in this file rely on that: the
    // margin of 20, the logo of 48, the QR code of 65.
    writer.setResolution(72);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    writer.setCreator(QString());
    writer.setTitle(QStringLiteral("DACTE ") + cte.chaveAcesso);
    QPainter p;
    // Drawing on a painter that did not start would fail without an exception, so the failure is
    // raised here.
    if (!p.begin(&writer)) throw AppException(QStringLiteral("Não foi possível gerar o PDF do DACTE."));
    p.setRenderHint(QPainter::Antialiasing, false);
    // The layout functions receive the address of a local object. It has to be set before
    // pagination starts and is taken back with nullptr further down, while the writer still
    // exists.
    DanfePdf::definirDispositivo(&writer, dacte_pdf::familia());
    DanfePdf::Pagina pagina;
    pagina.margem = 20;
    // The content callback ignores the page it is asked for and returns the same blocks each time.
    // The second callback supplies an element of zero height, and the last one starts a new sheet
    // in the writer.
    DanfePdf::paginar(
        p, pagina, [&](int) { return dacte_pdf::blocos(cte, empresa, portal, urlQrCode); },
        [](int, int) { return DanfePdf::espaco(0); }, [&] { writer.newPage(); });
    // Painting must end while the writer is alive; this call also completes the document.
    p.end();
    DanfePdf::definirDispositivo(nullptr, dacte_pdf::familia());
  }
  // Catches the case where painting ran but produced no bytes, so the caller gets an error in
  // place of an empty file.
  if (buffer.data().isEmpty()) throw AppException(QStringLiteral("Não foi possível gerar o PDF do DACTE."));
  return buffer.data();
}
