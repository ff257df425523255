// The receipt DANFEs (NFC-e and simplified NF-e) against golden texts at 44 and 30 columns,
// their layout rules, and the QR block read back by a barcode reader.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "danfe_apoio.h"
#include "services/fiscal/danfe/danfe_texto_termico.h"
#include "services/fiscal/danfe/fiscal_danfe_service.h"
#include "services/fiscal/nfce_qrcode_service.h"
#include "services/printing/impressao_service.h"
#include "test_paths.h"

using namespace DanfeApoio;

namespace {

FiscalDanfeService& danfe() { return FiscalDanfeService::instance(); }

// The print time at the foot changes at every call.
QString semHoraImpressao(QString t) {
  // Matches a line made of nothing but leading blanks, a date and a time with seconds. The issue
  // and authorisation dates share their lines with other text, so they stay and are compared.
  static const QRegularExpression hora(QStringLiteral("^ *\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\\n"),
                                       QRegularExpression::MultilineOption);
  return t.replace(hora, QStringLiteral("<HORA DA IMPRESSAO>\n"));
}

QString caminhoGolden(const QString& nome) {
  return QStringLiteral(BALCORA_SOURCE_DIR "/tests/fixtures/fiscal/danfe/") + nome + QStringLiteral(".txt");
}

// Compares with the stored text; BALCORA_GRAVAR_GOLDEN=1 rewrites the file (then review it).
void conferirGolden(const QString& nome, const QString& texto) {
  // The print time is masked before both writing and comparing, so a stored text never holds a
  // real one.
  const QString obtido = semHoraImpressao(texto);
  const QString caminho = caminhoGolden(nome);
  // Being set is enough, whatever the value. The function then returns without comparing, so such
  // a run says nothing about the old texts.
  if (qEnvironmentVariableIsSet("BALCORA_GRAVAR_GOLDEN")) {
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(obtido.toUtf8());
    return;
  }
  QFile f(caminho);
  // A fatal check leaves this function and not the test that called it, so a missing golden file
  // does not stop the remaining cases.
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << caminho.toStdString();
  EXPECT_EQ(obtido.toStdString(), QString::fromUtf8(f.readAll()).toStdString()) << nome.toStdString();
}

// Every line but those the printer wraps by design fits the width; no carriage return.
void conferirLinhas(const QString& texto, int largura) {
  EXPECT_FALSE(texto.contains(QLatin1Char('\r')));
  // The cut command has to be the last thing printed; text after it would come out on the next
  // customer's paper.
  EXPECT_TRUE(texto.endsWith(QStringLiteral("<<CUT>>\n")));
  for (const QString& l : texto.split(QLatin1Char('\n'))) {
    // Tags take no room on paper, so they are removed before the line is measured.
    const QString visivel = DanfeTextoTermico::cleanTags(l);
    // A line may be too long, but then it must not begin with a blank, which would mean that
    // padding was added to text already wider than the paper. The 44-character key at 30 columns
    // is such a line.
    if (visivel.size() > largura) {
      // only whole words or fixed texts longer than the paper (the key, a long address)
      EXPECT_FALSE(visivel.startsWith(QLatin1Char(' '))) << l.toStdString();
    }
  }
}

// One receipt to compare at both widths. documento is a function, so each width gets a newly built
// document, and nome plus "_44" or "_30" gives the golden file.
struct CasoGolden {
  const char* nome;
  std::function<FiscalDocumentoModel()> documento;
  bool comConfig;
};

// Starts from the authorised receipt and removes what a note waiting offline does not have yet.
// With the QR and consultation addresses unset, the formatter has to work without stored ones.
FiscalDocumentoModel contingenciaAnonima() {
  FiscalDocumentoModel d = nfceAutorizada();
  d.statusFiscal = StatusDocumentoFiscal::contingencia;
  d.tipoEmissao = QStringLiteral("9");
  d.protocoloAutorizacao.reset();
  d.dataAutorizacao.reset();
  d.qrcodeUrl.reset();
  d.urlConsultaChave.reset();
  d.destinatarioCpfCnpj.reset();
  d.destinatarioNome = QStringLiteral("consumidor final");
  d.pagamentos.clear();
  d.valorTrocoCentavos = 0;
  // The line break inside the reason puts a multi-line text through the width and carriage return
  // checks.
  d.motivoContingencia = QStringLiteral("SEFAZ sem resposta\napós 3 tentativas de conexão");
  d.dataEntradaContingencia = QDateTime(QDate(2026, 3, 25), QTime(14, 1, 0));
  return d;
}

// Covers a consumer whose CNPJ has letters, with IBS and CBS amounts. Its row in the table has
// comConfig false, so it is also the case printed without a fiscal configuration.
FiscalDocumentoModel homologacaoCnpjAlfanumerico() {
  FiscalDocumentoModel d = nfceAutorizada();
  d.ambiente = QStringLiteral("HOMOLOGACAO");
  d.destinatarioCpfCnpj = QStringLiteral("12.ABC.345/01DE-35");
  d.destinatarioNome = QStringLiteral("Cliente Padrão");
  d.valorIbsCentavos = 5;
  d.valorCbsCentavos = 51;
  return d;
}

FiscalDocumentoModel rejeitada() {
  FiscalDocumentoModel d = nfceAutorizada();
  d.statusFiscal = StatusDocumentoFiscal::rejeitado;
  d.protocoloAutorizacao.reset();
  d.dataAutorizacao.reset();
  d.mensagemRejeicao = QStringLiteral("Rejeição 704: NFC-e com data-hora de emissão atrasada");
  // Only the document number goes; the name stays, so this consumer has a name and no CPF.
  d.destinatarioCpfCnpj.reset();
  return d;
}

TEST(DanfeNfceTermico, TextosDeReferenciaEm44E30Colunas) {
  EXPECT_FALSE(FiscalDanfeService::isLayoutLargo(QStringLiteral("PADRAO_58MM")));
  EXPECT_TRUE(FiscalDanfeService::isLayoutLargo(QStringLiteral("PADRAO_80MM")));
  const CasoGolden casos[] = {
      {"nfce_autorizada_identificado", nfceAutorizada, true},
      {"nfce_contingencia_anonimo", contingenciaAnonima, true},
      {"nfce_homologacao", homologacaoCnpjAlfanumerico, false},
      {"nfce_rejeitada", rejeitada, true},
  };
  for (const CasoGolden& c : casos) {
    for (const bool largo : {true, false}) {
      const QString nome = QString::fromLatin1(c.nome) + (largo ? QStringLiteral("_44") : QStringLiteral("_30"));
      SCOPED_TRACE(nome.toStdString());
      // Stays empty when comConfig is false, which is how the formatter is told that the company
      // has no fiscal configuration.
      std::optional<EmpresaFiscalConfigModel> cfg;
      if (c.comConfig) {
        cfg = configFiscal();
        cfg->informacoesComplementares = QStringLiteral("Trocas em até 7 dias com o cupom.");
        cfg->mensagemPromocional = QStringLiteral("Açaí fresquinho toda sexta-feira!");
      }
      const QString texto = danfe().formatarDanfeNfceTermico(c.documento(), empresa(), cfg, largo);
      conferirLinhas(texto, largo ? 44 : 30);
      conferirGolden(nome, texto);
    }
  }
}

TEST(DanfeNfeTermico, TextosDeReferenciaEm44E30Colunas) {
  ConfiguracaoDanfe cfg;
  // The first document is printed with an empty operator name, so this user is the one available
  // to it; the second passes " Ana ", with blanks around the name.
  cfg.usuarioAtual = QStringLiteral("operador.config");
  FiscalDocumentoModel contingencia = nfeAutorizada(3);
  contingencia.tipoEmissao = QStringLiteral("9");  // authorised after a contingency: its protocol, nothing pending
  contingencia.valorFreteCentavos = 1500;
  contingencia.valorDescontoCentavos = 200;
  FiscalDocumentoModel rejeitadaHom = nfeAutorizada(2);
  rejeitadaHom.statusFiscal = StatusDocumentoFiscal::rejeitado;
  rejeitadaHom.ambiente = QStringLiteral("HOMOLOGACAO");
  rejeitadaHom.protocoloAutorizacao.reset();
  rejeitadaHom.mensagemRejeicao = QStringLiteral("Rejeição 539: Duplicidade de NF-e com diferença na chave");
  rejeitadaHom.destinatarioCpfCnpj.reset();
  rejeitadaHom.destinatarioNome.reset();
  // A text that is no key at all, as on a preview, so the golden file also fixes how such a value
  // is printed.
  rejeitadaHom.chaveAcesso = QStringLiteral("PREVIA-SEM-NUMERO");
  for (const bool largo : {true, false}) {
    const QString sufixo = largo ? QStringLiteral("_44") : QStringLiteral("_30");
    SCOPED_TRACE(sufixo.toStdString());
    conferirGolden(QStringLiteral("nfe_contingencia_autorizada") + sufixo,
                   danfe().formatarDanfeNfeTermico(cfg, contingencia, empresa(), largo, QString(), QString()));
    conferirGolden(QStringLiteral("nfe_rejeitada_homologacao") + sufixo,
                   danfe().formatarDanfeNfeTermico(cfg, rejeitadaHom, empresa(), largo, QStringLiteral(" Ana "),
                                                   QStringLiteral("Balcão")));
  }
}

// A note issued offline prints as the authority last answered: "pending" only while it waits
// in contingency; once authorised, its protocol and date, as any authorised note.
TEST(DanfeNfceTermico, NotaEmitidaOfflineImpressaConformeASituacao) {
  struct Caso {
    StatusDocumentoFiscal status;
    bool pendente;
    bool protocolo;
  };
  const Caso casos[] = {{StatusDocumentoFiscal::contingencia, true, false},
                        {StatusDocumentoFiscal::autorizado, false, true},
                        {StatusDocumentoFiscal::cancelado, false, true},
                        {StatusDocumentoFiscal::rejeitado, false, false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(StatusDocumentoFiscalTexto::armazenado(c.status).toStdString());
    FiscalDocumentoModel d = nfceAutorizada();
    // The four rows share this mark and differ by status, as in the A4 test of the same rule, so
    // both layouts are held to one table.
    d.tipoEmissao = QStringLiteral("9");
    d.statusFiscal = c.status;
    if (c.status == StatusDocumentoFiscal::contingencia || c.status == StatusDocumentoFiscal::rejeitado) {
      d.protocoloAutorizacao.reset();
      d.dataAutorizacao.reset();
    }
    for (const bool largo : {true, false}) {
      const QString t = danfe().formatarDanfeNfceTermico(d, empresa(), configFiscal(), largo);
      EXPECT_EQ(t.contains(QStringLiteral("PENDENTE DE AUTORIZACAO")), c.pendente) << t.toStdString();
      // The search is case-sensitive, so this is a second text besides the banner in capitals;
      // both must appear and disappear together.
      EXPECT_EQ(t.contains(QStringLiteral("Pendente de autorizacao")), c.pendente);
      // This line is 41 characters long and must be found whole at 30 columns too, so a label and
      // its protocol are not split by the formatter.
      EXPECT_EQ(t.contains(QStringLiteral("Protocolo de Autorizacao: 115260000012345")), c.protocolo);
      EXPECT_EQ(t.contains(QStringLiteral("Data Autorizacao: 25/03/2026 14:05")), c.protocolo);
    }
  }
}

TEST(DanfeTextoTermico, CentroLinhaFaixaEQuebraNuncaCortam) {
  // Ten columns keep the sums short. "abc" gets (10 - 3) / 2 = 3 blanks in front, placed before
  // the tag, while the 12-character text is left whole and unpadded.
  DanfeTextoTermico t(10);
  t.centro(QStringLiteral("<<BOLD_ON>>abc<<BOLD_OFF>>"));
  t.centro(QStringLiteral("0123456789AB"));
  // 8 + 7 characters do not fit in 10, so one blank separates the sides and the line runs over. In
  // the next call "ab" and "cd" leave 10 - 4 = 6 blanks, the tags not counted.
  t.row(QStringLiteral("esquerda"), QStringLiteral("direita"));
  t.row(QStringLiteral("ab"), QStringLiteral("<<BIG_ON>>cd<<BIG_OFF>>"));
  // The large banner is filled to 5 characters, half of the 10 columns, so "TOPO" gets one blank
  // after it. The normal banner below is longer than the line and gets none.
  t.reverseBanner(QStringLiteral("TOPO"), true);
  t.reverseBanner(QStringLiteral("LONGO DEMAIS"));
  EXPECT_EQ(t.texto(), QStringLiteral("   <<BOLD_ON>>abc<<BOLD_OFF>>\n"
                                      "0123456789AB\n"
                                      "esquerda direita\n"
                                      "ab      <<BIG_ON>>cd<<BIG_OFF>>\n"
                                      "<<REVERSE_ON>><<BIG_ON>>TOPO <<BIG_OFF>><<REVERSE_OFF>>\n"
                                      "<<REVERSE_ON>>LONGO DEMAIS<<REVERSE_OFF>>\n"));
  // Blanks and line breaks all count as one separator. "um dois" has 7 characters and adding "
  // tres" would make 12, over the limit of 9; the 17-character word gets a line to itself and is
  // not cut.
  EXPECT_EQ(t.wrapText(QStringLiteral("  um\ndois   tres  PALAVRAMUITOLONGA fim "), 9),
            (QStringList{QStringLiteral("um dois"), QStringLiteral("tres"), QStringLiteral("PALAVRAMUITOLONGA"),
                         QStringLiteral("fim")}));
  // Once the tag is removed nothing is left, and the result is an empty list, not a list with an
  // empty line.
  EXPECT_TRUE(t.wrapText(QStringLiteral(" <<CUT>> "), 9).isEmpty());
}

TEST(DanfeNfceTermico, ConsumidorChaveEQrConformeODocumento) {
  const EmpresaModel e = empresa();
  struct Caso {
    const char* doc;
    const char* nome;
    const char* linhaEsperada;
    const char* ausente;
  };
  // The rows cover a CPF, a CNPJ with a name, a CNPJ typed in lower case and printed in capitals,
  // a number too short to format, which is printed as stored after "CPF", and two consumers
  // without a number. Of those last two, the generic "CLIENTE padrao" counts as nobody, while a
  // real name is printed.
  const Caso casos[] = {
      {"12345678909", "", "CONSUMIDOR: CPF 123.456.789-09", "CONSUMIDOR NAO IDENTIFICADO"},
      {"11222333000181", "Loja Sol", "CONSUMIDOR: CNPJ 11.222.333/0001-81\n", "CONSUMIDOR NAO IDENTIFICADO"},
      {"12abc34501de35", "", "CONSUMIDOR: CNPJ 12.ABC.345/01DE-35", "CONSUMIDOR NAO IDENTIFICADO"},
      {"12345", "", "CONSUMIDOR: CPF 12345", "CONSUMIDOR NAO IDENTIFICADO"},
      {"", "CLIENTE padrao", "CONSUMIDOR NAO IDENTIFICADO", "CLIENTE PADRAO"},
      {"", "José", "JOSE\n", "CONSUMIDOR NAO IDENTIFICADO"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.doc);
    FiscalDocumentoModel d = nfceAutorizada();
    d.destinatarioCpfCnpj = QString::fromUtf8(c.doc);
    d.destinatarioNome = QString::fromUtf8(c.nome);
    const QString t = danfe().formatarDanfeNfceTermico(d, e, std::nullopt, true);
    EXPECT_TRUE(t.contains(QString::fromUtf8(c.linhaEsperada))) << t.toStdString();
    EXPECT_FALSE(t.contains(QString::fromUtf8(c.ausente)));
  }

  // a key that is not a valid 44-character key: as stored, on one line
  FiscalDocumentoModel d = nfceAutorizada();
  const QString errada = chaveNfce().left(43) + QLatin1Char(chaveNfce().endsWith(QLatin1Char('0')) ? '1' : '0');
  // One key is too short and the other has the right length with a wrong check digit. The expected
  // padding is (44 - 3) / 2 = 20 blanks for the first and none for the second.
  for (const QString& chave : {QStringLiteral("123"), errada}) {
    d.chaveAcesso = chave;
    const QString t = danfe().formatarDanfeNfceTermico(d, e, std::nullopt, true);
    EXPECT_TRUE(t.contains(QStringLiteral("CHAVE DE ACESSO\n") + QString((44 - chave.size()) / 2, QLatin1Char(' ')) +
                           chave + QLatin1Char('\n')))
        << t.toStdString();
  }

  // an empty stored consultation address is printed empty, not looked up
  d = nfceAutorizada();
  // An empty string is a stored value, unlike a reset field, for which the formatter finds the
  // address itself. Centring the empty text gives 44 / 2 = 22 blanks, the odd-looking line
  // expected below.
  d.urlConsultaChave = QString();
  EXPECT_TRUE(danfe()
                  .formatarDanfeNfceTermico(d, e, std::nullopt, true)
                  .contains(QStringLiteral("Consulte pela Chave de Acesso em:\n") + QString(22, QLatin1Char(' ')) +
                            QStringLiteral("\n              CHAVE DE ACESSO")));
  // another model without a stored QR address prints no QR block
  d.modelo = QStringLiteral("55");
  // The address has to be unset as well as the model changed, since nfceAutorizada stores one.
  d.qrcodeUrl.reset();
  EXPECT_FALSE(danfe().formatarDanfeNfceTermico(d, e, std::nullopt, true).contains(QStringLiteral("<<QRCODE_DATA")));
}

TEST(DanfeNfceTermico, FallbacksDaEmpresaOperadorEMensagem) {
  EmpresaModel e = empresa();
  e.nomeFantasia.reset();
  e.razaoSocial.clear();
  e.inscricaoEstadual = QStringLiteral("ISENTO");
  e.uf.clear();
  e.telefone.reset();
  FiscalDocumentoModel d = nfceAutorizada();
  // Blanks alone count as no operator, so the default name is expected, just as for the terminal
  // that is unset.
  d.usuarioNome = QStringLiteral("  ");
  d.terminalNome.reset();
  d.qrcodeUrl.reset();
  d.urlConsultaChave.reset();

  // without a settings holder: "EMPRESA", no IE line, the state "PA" for the addresses (the
  // document's environment, as no fiscal configuration is given)
  QString t = danfe().formatarDanfeNfceTermico(d, e, std::nullopt, false);
  // Centred on 30 columns: (30 - 7) / 2 = 11 blanks before the name.
  EXPECT_TRUE(t.contains(QStringLiteral("\n           EMPRESA\n"))) << t.toStdString();
  EXPECT_FALSE(t.contains(QStringLiteral("IE: ")));
  EXPECT_TRUE(t.contains(QStringLiteral("Operador: Administrador")));
  EXPECT_TRUE(t.contains(QStringLiteral("Term: Terminal 01")));
  // The expected address comes from the same service the receipt relies on, so the test checks
  // which state and environment are chosen and not the address itself.
  EXPECT_TRUE(
      t.contains(NfceQrCodeService::instance().obterUrlConsultaChave(AmbienteFiscal::producao, QStringLiteral("PA"))));
  EXPECT_TRUE(t.contains(QStringLiteral("Obrigado pela preferencia!\n")));
  EXPECT_TRUE(t.contains(QStringLiteral("Volte Sempre!\n")));

  // with one: its names, its state registration digits, its message alone
  ConfiguracaoDanfe cfg;
  cfg.razaoSocial = QStringLiteral("Comércio Ribeirinho");
  cfg.inscricaoEstadual = QStringLiteral("15.999.888-1");
  cfg.usuarioAtual = QStringLiteral("marta");
  cfg.uf = QStringLiteral("AM");
  cfg.mensagemComprovante = QStringLiteral("Obrigado pela preferência!");
  // The blank operator gives way to usuarioAtual, "marta", while the terminal passed here is
  // printed as given. The company still has no names or state, so those come from cfg.
  t = danfe().formatarDanfeNfceTermico(d, e, std::nullopt, true, &cfg, QStringLiteral(" "), QStringLiteral("PDV 7"));
  EXPECT_TRUE(t.contains(QStringLiteral("COMERCIO RIBEIRINHO\n")));
  EXPECT_TRUE(t.contains(QStringLiteral("IE: 159998881\n")));
  EXPECT_TRUE(t.contains(QStringLiteral("Operador: marta")));
  EXPECT_TRUE(t.contains(QStringLiteral("Term: PDV 7")));
  EXPECT_TRUE(
      t.contains(NfceQrCodeService::instance().obterUrlConsultaChave(AmbienteFiscal::producao, QStringLiteral("AM"))));
  // The message is stored with an accent and expected without one. The closing "Volte Sempre!"
  // belongs to the default message, so it must be gone.
  EXPECT_TRUE(t.contains(QStringLiteral("Obrigado pela preferencia!\n")));
  EXPECT_FALSE(t.contains(QStringLiteral("Volte Sempre!")));
}

TEST(DanfeNfceTermico, OBlocoQrLidoPorUmLeitorEOTextoDoQrCode) {
  if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) GTEST_SKIP() << "zbarimg ausente";
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  FiscalDocumentoModel d = nfceAutorizada();
  // Without a stored address the receipt has to generate the QR text, which is what this test
  // compares.
  d.qrcodeUrl.reset();
  for (const bool contingencia : {false, true}) {
    SCOPED_TRACE(contingencia);
    // d is kept between the passes, so the normal issue must run first: once set, the offline mark
    // stays.
    if (contingencia) d.tipoEmissao = QStringLiteral("9");
    // Uses the same key, CSC, token, date, total and state that the receipt gets from its
    // document, company and configuration. If one of them changes on one side only, the texts no
    // longer match.
    const QString esperado = NfceQrCodeService::instance().gerarQrCode(
        AmbienteFiscal::producao, d.chaveAcesso, configFiscal().cscNfce.value(), configFiscal().cscIdToken.value(),
        d.dataEmissao, d.valorTotalCentavos, QStringLiteral("PA"), contingencia);
    const QString texto = danfe().formatarDanfeNfceTermico(d, empresa(), configFiscal(), false);
    static const QRegularExpression tag(QStringLiteral("<<QRCODE_DATA:(.*)>>\\n"));
    const QRegularExpressionMatch m = tag.match(texto);
    // Fatal, because the captured text feeds the rest of the pass.
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.captured(1), esperado);

    // the tag as the printer renders it, read back
    const QByteArray raster = ImpressaoService::gerarBytesQrCodeRaster(m.captured(1));
    // The explicit length of 8 keeps the final zero byte, which would otherwise end the string one
    // byte early.
    const QByteArray cabecalho("\n\x1b\x61\x01\x1d\x76\x30\x00", 8);
    ASSERT_TRUE(raster.startsWith(cabecalho));
    const auto b = [&](int i) { return static_cast<unsigned char>(raster[8 + i]); };
    // Two sizes follow the header, low byte first: the width in bytes and the height in rows.
    // Bytes 44 and 1, for example, mean 44 + 256 = 300.
    const int w = b(0) + 256 * b(1);
    const int h = b(2) + 256 * b(3);
    QImage img(w * 8, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w * 8; ++x) {
        // The pixels start at 12, after the 8 header bytes and the 4 size bytes, with w bytes per
        // row and the leftmost pixel in the highest bit. For x = 10 that is byte 1 of the row and
        // mask 0x80 >> 2 = 0x20; a set bit is black.
        const auto byte = static_cast<unsigned char>(raster[12 + y * w + x / 8]);
        img.setPixel(x, y, (byte & (0x80 >> (x % 8))) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
      }
    const QString arquivo = pasta.filePath(QStringLiteral("qr.png"));
    ASSERT_TRUE(img.save(arquivo));
    QProcess p;
    // --raw leaves out the symbol type in front of the content, so the output compares directly
    // with the address once the line end is trimmed.
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), arquivo});
    p.waitForFinished(20000);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), esperado);
  }
}

TEST(DanfeNfeTermico, ChaveEspacadaECabecalho) {
  EXPECT_EQ(FiscalDanfeService::_formatarChaveEspacada(chaveNfeAlfanumerica()),
            QStringLiteral("3526 0312 ABC3 4501 DE35 5500 1000 0012 3418 7654 321") + chaveNfeAlfanumerica().right(1));
  const QString pontuada =
      QStringLiteral("1526.0311.2223.3300.0181.5500.1000.0012.3418.7654.321") + chaveNfe().right(1);
  // Separators in a stored key are dropped before it is grouped, so removing the blanks gives back
  // the plain key. A text that is no key, such as "12-34" below, keeps its hyphen.
  EXPECT_EQ(FiscalDanfeService::_formatarChaveEspacada(pontuada).remove(QLatin1Char(' ')), chaveNfe());
  EXPECT_EQ(FiscalDanfeService::_formatarChaveEspacada(QStringLiteral("12-34")), QStringLiteral("12-34"));

  ConfiguracaoDanfe cfg;
  EmpresaModel e = empresa();
  e.nomeFantasia.reset();
  e.razaoSocial.clear();
  // Eleven digits in the CNPJ field are formatted as a CPF, while the label before them stays
  // "CNPJ:".
  e.cnpj = QStringLiteral("12345678909");
  // This layout prints the word as stored, while the NFC-e receipt leaves out the whole IE line
  // for the same value. The name used when the company has none differs too: "EMPRESA EMITENTE"
  // here, "EMPRESA" there.
  e.inscricaoEstadual = QStringLiteral("ISENTO");
  e.crt = QStringLiteral("3");
  const QString t = danfe().formatarDanfeNfeTermico(cfg, nfeAutorizada(1), e, true, QString(), QString());
  EXPECT_TRUE(t.contains(QStringLiteral("<<BOLD_ON>>EMPRESA EMITENTE<<BOLD_OFF>>\n")));
  EXPECT_TRUE(t.contains(QStringLiteral("CNPJ: 123.456.789-09\n")));
  EXPECT_TRUE(t.contains(QStringLiteral("Inscricao Estadual: ISENTO\n")));
  EXPECT_FALSE(t.contains(QStringLiteral("Simples Nacional")));
}

}  // namespace
