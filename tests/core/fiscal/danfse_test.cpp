// The DANFSe of an NFS-e: the receipt text against golden texts at 44 and 30 columns and its
// layout rules, the consultation link, and the A4 PDF judged by the PDF tools (pdfinfo,
// pdftotext, pdfimages, and zbarimg on a pdftoppm render for the QR code and the Code 128).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "services/fiscal/danfe/danfe_texto_termico.h"
#include "services/fiscal/danfe/nfse_danfse_service.h"
#include "test_paths.h"

namespace danfse_teste {

// municipality, environment, registration type, provider CNPJ, number, year-month, code, digit
QString chave(const QString& cnpj) {
  // The field widths add up to 8+1+14+13+4+8+2 = 50 characters, the length the format test
  // asserts. The pieces are glued without a check, so cnpj must have exactly 14 characters. The
  // literals do not follow the fields one to one: the first holds the municipality 1501402 and the
  // environment 2, and the last two together hold a nine-digit code and the check digit 7.
  return QStringLiteral("15014022") + QStringLiteral("2") + cnpj + QStringLiteral("0000000000457") +
         QStringLiteral("2603") + QStringLiteral("12345678") + QStringLiteral("97");
}
const QString kCnpjNumerico = QStringLiteral("11222333000181");
// A CNPJ with letters in the body and digits as its last two places. It runs through keys, masks
// and barcodes to show that nothing strips or rejects the letters.
const QString kCnpjLetras = QStringLiteral("12ABC34501DE35");

EmpresaModel empresa() {
  EmpresaModel e;
  e.id = QStringLiteral("emp-1");
  e.cnpj = kCnpjNumerico;
  e.razaoSocial = QStringLiteral("Oficina Tapajós Manutenção de Equipamentos Ltda");
  e.nomeFantasia = QStringLiteral("Oficina Tapajós");
  e.inscricaoMunicipal = QStringLiteral("123456");
  e.logradouro = QStringLiteral("Travessa Quintino Bocaiúva");
  e.numero = QStringLiteral("845");
  e.bairro = QStringLiteral("Reduto");
  e.cidade = QStringLiteral("Belém");
  e.uf = QStringLiteral("PA");
  e.cep = QStringLiteral("66053240");
  e.telefone = QStringLiteral("91988887777");
  e.email = QStringLiteral("contato@oficina.local");
  e.regimeTributario = QStringLiteral("Simples Nacional");
  e.crt = QStringLiteral("1");
  return e;
}

// The DPS with all the optional lines filled in. Its values are repeated as formatted text in the
// tests below and in the golden files, so a change here means updating both.
NfseDpsModel dps() {
  NfseDpsModel d;
  d.id = QStringLiteral("dps-1");
  d.empresaId = QStringLiteral("emp-1");
  d.serie = QStringLiteral("900");
  d.numero = 31;
  d.competencia = QStringLiteral("2026-03-25");
  d.ambiente = QStringLiteral("2");
  d.prestadorCnpjCpf = kCnpjNumerico;
  d.tomadorTipoPessoa = QStringLiteral("PJ");
  // The taker has the lettered CNPJ while the provider has the numeric one, so each masked
  // document found in the text can be traced to its party.
  d.tomadorCnpjCpf = kCnpjLetras;
  d.tomadorRazao = QStringLiteral("Distribuidora Amazônia Comércio de Peças S.A.");
  d.tomadorMunicipioIbge = QStringLiteral("1501402");
  d.tomadorUf = QStringLiteral("PA");
  d.tomadorEmail = QStringLiteral("compras@amazonia.local");
  d.municipioPrestacaoIbge = QStringLiteral("1501402");
  d.codigoTributacaoNacional = QStringLiteral("140201");
  d.nbsCodigo = QStringLiteral("1.2001.10.00");
  d.cclassTrib = QStringLiteral("000001");
  d.discriminacaoServico = QStringLiteral(
      "Manutenção preventiva de duas impressoras térmicas e troca da cabeça de impressão, com calibração do sensor.");
  d.valorServicoCentavos = 150050;
  d.valorDescontoIncondicionadoCentavos = 5000;
  d.valorDeducoesCentavos = 1050;
  // The base is the service less discount and deductions, 150050 - 5000 - 1050 = 144000 centavos,
  // and 2% of it gives the 2880 of ISS below. Nothing computes this here: the amounts have to be
  // kept consistent by hand.
  d.baseCalculoIssCentavos = 144000;
  d.aliquotaIss = 2;
  d.valorIssCentavos = 2880;
  d.issRetido = true;
  d.valorIssRetidoCentavos = 2880;
  d.valorRetPisCentavos = 936;
  d.valorLiquidoCentavos = 141184;
  return d;
}

// The key is a parameter so that a test can pass a lettered one or an empty one; the rest of the
// note stays the same.
NfseModel nfse(const QString& chaveAcesso = chave(kCnpjNumerico)) {
  NfseModel n;
  n.id = QStringLiteral("nfse-1");
  n.dpsId = QStringLiteral("dps-1");
  n.chaveAcesso = chaveAcesso;
  // Differs from the DPS number 31, so a text showing 000000457 proves that the number came from
  // the note and not from the DPS.
  n.numeroNfse = 457;
  n.codigoVerificacao = QStringLiteral("AB12CD34");
  // A fixed moment rather than the current time, because the golden texts must come out equal on
  // each run.
  n.dataEmissao = QDateTime(QDate(2026, 3, 25), QTime(10, 15, 30));
  n.status = QStringLiteral("AUTORIZADA");
  return n;
}

// A cancelled note of a company without a trade name, a taker without name nor extras.
struct Sem {
  // The order of the members matters: semExtras fills them by position with braces.
  EmpresaModel e;
  NfseDpsModel d;
  NfseModel n;
};
// Starts from the full fixtures and removes what is optional, so a line that disappears from the
// receipt can be tied to one field removed here.
Sem semExtras() {
  Sem s{empresa(), dps(), nfse(chave(kCnpjLetras))};
  s.e.nomeFantasia.reset();
  s.e.inscricaoMunicipal.reset();
  // The provider CNPJ stored in the DPS stays numeric. The masked lettered CNPJ expected on this
  // receipt therefore has to come from the company record.
  s.e.cnpj = kCnpjLetras;
  s.d.tomadorRazao.clear();
  s.d.tomadorCnpjCpf.reset();
  s.d.tomadorMunicipioIbge.reset();
  s.d.nbsCodigo.reset();
  s.d.valorDescontoIncondicionadoCentavos = 0;
  s.d.valorDeducoesCentavos = 0;
  // valorIssRetidoCentavos keeps its 2880. The withheld-ISS line must vanish because of the flag
  // alone, even with an amount present.
  s.d.issRetido = false;
  s.n.status = QStringLiteral("CANCELADA");
  s.n.codigoVerificacao.reset();
  s.n.numeroNfse = 7;
  return s;
}

NFSeDanfseService& danfse() { return NFSeDanfseService::instance(); }

// Hides the time of printing, which changes on each run. The pattern needs a line made of nothing
// but leading blanks, date and time, so a date that follows a label stays in the comparison. The
// newline is part of the match and is put back by the replacement.
QString semHora(QString t) {
  static const QRegularExpression hora(QStringLiteral("^ *\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\\n"),
                                       QRegularExpression::MultilineOption);
  return t.replace(hora, QStringLiteral("<HORA DA IMPRESSAO>\n"));
}

// Compares with the stored text; BALCORA_GRAVAR_GOLDEN=1 rewrites the file (then review it).
void conferirGolden(const QString& nome, const QString& texto) {
  const QString obtido = semHora(texto);
  const QString caminho = QStringLiteral(BALCORA_SOURCE_DIR "/tests/fixtures/fiscal/danfse/") + nome + ".txt";
  // Being set is what counts, whatever the value, so setting it to 0 rewrites too. In this mode
  // nothing is compared, and the files are written in the source tree.
  if (qEnvironmentVariableIsSet("BALCORA_GRAVAR_GOLDEN")) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(obtido.toUtf8());
    return;
  }
  QFile f(caminho);
  // An ASSERT leaves this helper but not the test that called it, so the remaining golden files
  // are still checked after one fails to open.
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << caminho.toStdString();
  // Compared as std::string so that gtest prints a readable difference on failure.
  EXPECT_EQ(obtido.toStdString(), QString::fromUtf8(f.readAll()).toStdString()) << nome.toStdString();
}

TEST(DanfseTermico, TextosDeReferenciaEm44E30Colunas) {
  const Sem s = semExtras();
  // Two widths times two notes make four golden files, named after the note and the width.
  for (const bool largo : {true, false}) {
    const int w = largo ? 44 : 30;
    SCOPED_TRACE(w);
    const QString completo = danfse().formatarDanfseTermico(dps(), empresa(), largo, nfse());
    const QString minimo = danfse().formatarDanfseTermico(s.d, s.e, largo, s.n);
    conferirGolden(QStringLiteral("nfse_autorizada_%1").arg(w), completo);
    conferirGolden(QStringLiteral("nfse_cancelada_sem_tomador_%1").arg(w), minimo);
    for (const QString& t : {completo, minimo}) {
      EXPECT_TRUE(t.endsWith(QStringLiteral("\n\n\n\n<<CUT>>\n")));
      // A line that begins with = or - is taken for a separator and must fill the paper exactly. A
      // content line starting with either character would be held to the same length.
      for (const QString& l : t.split(QLatin1Char('\n')))
        if (!l.isEmpty() && (l.at(0) == QLatin1Char('=') || l.at(0) == QLatin1Char('-'))) {
          EXPECT_EQ(l.size(), w);
        }
    }
    EXPECT_TRUE(minimo.contains(QStringLiteral("CONSUMIDOR / TOMADOR NAO IDENTIFICADO")));
    // the lettered CNPJ keeps its letters under the mask
    EXPECT_TRUE(minimo.contains(QStringLiteral("CNPJ: 12.ABC.345/01DE-35")));
    EXPECT_TRUE(completo.contains(QStringLiteral("CPF/CNPJ: 12.ABC.345/01DE-35")));
  }
}

TEST(DanfseTermico, LinhasDeRotuloEValorNomeDaEmpresaELinhasCondicionais) {
  const QString t = danfse().formatarDanfseTermico(dps(), empresa(), true, nfse());
  // Label to the left, value to the right, blanks between: 7 + 27 + 10 = 44 columns.
  EXPECT_TRUE(t.contains(QStringLiteral("\nStatus:") + QString(27, QLatin1Char(' ')) + QStringLiteral("AUTORIZADA\n")));
  EXPECT_TRUE(t.contains(QStringLiteral("<<BOLD_ON>>000000457<<BOLD_OFF>>")));
  EXPECT_TRUE(t.contains(QStringLiteral("<<BOLD_ON>>OFICINA TAPAJÓS<<BOLD_OFF>>")));
  EXPECT_TRUE(t.contains(QStringLiteral("Desconto Incond.:")));
  EXPECT_TRUE(t.contains(QStringLiteral("- R$ 10,50")));
  EXPECT_TRUE(t.contains(QStringLiteral("SIM (R$ 28,80)")));
  EXPECT_TRUE(t.contains(QStringLiteral("2,00%")));

  const Sem s = semExtras();
  // The narrow receipt of the company without a trade name. The search below stops before the
  // accented letter and ignores case, so it finds the name in capitals as well as in its stored
  // form, and a second printing would make the count 2.
  const QString m = danfse().formatarDanfseTermico(s.d, s.e, false, s.n);
  // the legal name once, as the bold display name
  EXPECT_EQ(m.count(QStringLiteral("Oficina Tapaj"), Qt::CaseInsensitive), 1);
  EXPECT_TRUE(m.contains(QStringLiteral("<<BOLD_ON>>000000007<<BOLD_OFF>>")));
  // The same layout at 30 columns, 17 + 10 + 3, with N/A standing in for the verification code
  // that was removed.
  EXPECT_TRUE(m.contains(QStringLiteral("\nCod. Verificacao:") + QString(10, QLatin1Char(' ')) + QStringLiteral("N/A\n")));
  // Each of these labels belongs to a field that semExtras emptied, zeroed or switched off; a
  // label without its value must not be printed.
  for (const char* ausente : {"Desconto Incond.", "Deducoes", "ISS Retido", "NBS:", "Insc. Municipal"})
    EXPECT_FALSE(m.contains(QString::fromLatin1(ausente))) << ausente;
  // label and value longer than the paper: one blank between them
  NfseDpsModel d = s.d;
  // The label takes 16 columns and this value 23, so with one blank the line has 40 on a 30-column
  // paper. It is expected whole, neither cut nor wrapped.
  d.codigoTributacaoNacional = QStringLiteral("CODIGO-MUITO-LONGO-1234");
  EXPECT_TRUE(danfse().formatarDanfseTermico(d, s.e, false, s.n).contains(
      QStringLiteral("\nCod. Trib. Nac.: CODIGO-MUITO-LONGO-1234\n")));
}

// The receipt carries the A4 page's homologation mark by the same rule: an authorised NFS-e of a
// DPS of environment 2, on both paper widths.
TEST(DanfseTermico, MarcaDeHomologacaoComoNaFolhaA4) {
  struct Caso {
    const char* status;
    const char* ambiente;
    bool marca;
  } casos[] = {{"AUTORIZADA", "2", true}, {"AUTORIZADA", "1", false}, {"CANCELADA", "2", false}};
  // A cancelled note gets no mark even in environment 2: status and environment must both agree.
  // The receipt is checked against the expected flag and so is comMarcaHomologacao, which keeps
  // the two from drifting apart. The bold markers are removed before a line is measured, as they
  // are commands and not printed columns.
  for (const Caso& c : casos) {
    NfseModel n = nfse();
    n.status = QString::fromLatin1(c.status);
    NfseDpsModel d = dps();
    d.ambiente = QString::fromLatin1(c.ambiente);
    for (const bool largo : {true, false}) {
      SCOPED_TRACE(std::string(c.status) + " " + c.ambiente + (largo ? " 44" : " 30"));
      const QString t = danfse().formatarDanfseTermico(d, empresa(), largo, n);
      EXPECT_EQ(t.contains(QStringLiteral("HOMOLOGAÇÃO<<BOLD_OFF>>")), c.marca) << t.toStdString();
      EXPECT_EQ(t.contains(QStringLiteral("<<BOLD_ON>>SEM VALOR FISCAL<<BOLD_OFF>>")), c.marca);
      EXPECT_EQ(NFSeDanfseService::comMarcaHomologacao(d, n), c.marca);
      // the mark's lines fit the paper
      for (QString l : t.split(QLatin1Char('\n')))
        if (l.contains(QStringLiteral("HOMOLOG")) || l.contains(QStringLiteral("VALOR FISCAL")))
          EXPECT_LE(l.remove(QStringLiteral("<<BOLD_ON>>")).remove(QStringLiteral("<<BOLD_OFF>>")).size(),
                    largo ? 44 : 30);
    }
  }
}

TEST(DanfseTermico, ConteudoDoQrDoLinkGuardadoOuDaChave) {
  NfseModel n = nfse();
  const QString nacional = QStringLiteral("https://www.nfse.gov.br/ConsultaPublica/?tpc=1&chave=") + n.chaveAcesso;
  // A stored link is used as it is when it carries the key parameter; one without it gives way to
  // the national address built from the key. A configured base replaces the national host, and its
  // final slash is not doubled.
  struct Caso {
    std::optional<QString> link;
    QString base;
    QString esperado;
  } casos[] = {
      {std::nullopt, {}, nacional},
      {QStringLiteral("https://outro.local/danfse/123"), {}, nacional},
      {QStringLiteral("https://portal.local/x?chave=ABC"), {}, QStringLiteral("https://portal.local/x?chave=ABC")},
      {std::nullopt, QStringLiteral("https://homolog.local/"),
       QStringLiteral("https://homolog.local/ConsultaPublica/?tpc=1&chave=") + n.chaveAcesso},
  };
  for (const Caso& c : casos) {
    // The same note serves all the cases, so the link is assigned on each pass, also when it is
    // absent, to keep one case from leaking into the next.
    n.linkQrcode = c.link;
    const ConfiguracaoDanfse cfg{c.base};
    EXPECT_EQ(NFSeDanfseService::conteudoQr(n, cfg), c.esperado);
    // The receipt must carry exactly what conteudoQr returns, alone on its line.
    EXPECT_TRUE(danfse().formatarDanfseTermico(dps(), empresa(), true, n, cfg)
                    .contains(QStringLiteral("\n<<QRCODE_DATA:") + c.esperado + QStringLiteral(">>\n")));
  }
}

TEST(DanfseFormatos, ChaveDataDocumentoEEnderecoDeConsulta) {
  const QString k = chave(kCnpjNumerico);
  ASSERT_EQ(k.size(), 50);
  const QStringList grupos = NFSeDanfseService::_formatarChaveNacional(k).split(QLatin1Char(' '));
  // Groups of four: 50 = 12 x 4 + 2, hence 13 groups with a last one of two characters. Joining
  // them again must give the key back.
  EXPECT_EQ(grupos.size(), 13);
  EXPECT_EQ(grupos.last().size(), 2);
  EXPECT_EQ(grupos.join(QString()), k);
  // A key of another length, here 44 characters, is returned ungrouped.
  EXPECT_EQ(NFSeDanfseService::_formatarChaveNacional(k.left(44)), k.left(44));

  // A date lacking its day is passed through as it came.
  const std::pair<QString, QString> datas[] = {{"2024-03-05", "05/03/2024"}, {"2024-03", "2024-03"}, {"", ""}};
  for (const auto& [entrada, saida] : datas) EXPECT_EQ(NFSeDanfseService::_formatarData(entrada), saida);

  // The length picks the mask: 14 characters get the CNPJ's, 11 the CPF's. Other lengths, such as
  // 12 digits or the 13 characters of the placeholder text, come back unchanged.
  const std::pair<QString, QString> documentos[] = {{"11222333000181", "11.222.333/0001-81"},
                                                    {"12345678909", "123.456.789-09"},
                                                    {"12ABC34501DE35", "12.ABC.345/01DE-35"},
                                                    {"123456789012", "123456789012"},
                                                    {"NÃO INFORMADO", "NÃO INFORMADO"}};
  for (const auto& [entrada, saida] : documentos) EXPECT_EQ(NFSeDanfseService::_formatarCpfCnpj(entrada), saida);

  const QString base = QStringLiteral("https://www.nfse.gov.br/ConsultaPublica/?tpc=1&chave=");
  // Dots and blanks are dropped before the key enters the address: 1501.402 22 11 becomes
  // 15014022211.
  EXPECT_EQ(NFSeDanfseService::obterUrlQrCodeNacional(QStringLiteral("1501.402 22 11")), base + "15014022211");
  // a key of a lettered CNPJ keeps its letters: without them it names no note
  EXPECT_EQ(NFSeDanfseService::obterUrlQrCodeNacional(chave(kCnpjLetras).toLower()), base + chave(kCnpjLetras));
}

// Judges the PDF from outside: a test saves the bytes with gravar, then hands the path to the
// helpers that run the tools and read back pages, text, and symbols. gtest builds a new fixture
// for each test, so the folder and the counter start afresh.
class DanfsePdf : public ::testing::Test {
 protected:
  void SetUp() override {
    // A machine without one of the tools skips these tests instead of failing them; skipping in
    // SetUp keeps the test body from running.
    for (const char* p : {"pdfinfo", "pdftotext", "pdftoppm", "zbarimg", "pdfimages"})
      if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty()) GTEST_SKIP() << p << " ausente";
    ASSERT_TRUE(pasta_.isValid());
  }

  // Gives each PDF its own number within the test. The file closes when the function returns, so
  // the tools that receive the path read complete contents.
  QString gravar(const QByteArray& pdf) {
    const QString caminho = pasta_.filePath(QStringLiteral("danfse_%1.pdf").arg(++n_));
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    if (const QString copia = qEnvironmentVariable("BALCORA_DANFE_PASTA"); !copia.isEmpty())
      QFile::copy(caminho, copia + QStringLiteral("/danfse_%1.pdf").arg(n_));
    return caminho;
  }
  // Waits up to a minute and returns whatever went to standard output. The exit code is not looked
  // at: a tool that fails shows up as empty or partial text, which for paginas means 0 pages.
  static QString rodar(const QString& programa, const QStringList& args) {
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  static int paginas(const QString& pdf) {
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(rodar("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
  }
  static QString texto(const QString& pdf) { return rodar("pdftotext", {"-layout", pdf, "-"}); }
  // What zbarimg reads on a 300 dpi render of the page ("QR-Code:..." and "CODE-128:...").
  QStringList simbolos(const QString& pdf) {
    const QString base = pasta_.filePath(QStringLiteral("pagina%1").arg(n_));
    // With -singlefile the image is named exactly base.png, without a page suffix, and holds the
    // first page.
    rodar("pdftoppm", {"-r", "300", "-png", "-singlefile", pdf, base});
    return rodar("zbarimg", {"-q", "--nodbus", base + ".png"}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  QTemporaryDir pasta_;
  int n_ = 0;
};

TEST_F(DanfsePdf, UmaPaginaComQrDaConsultaECodigo128DaChaveInteiraInclusiveComLetras) {
  for (const QString& cnpj : {kCnpjNumerico, kCnpjLetras}) {
    SCOPED_TRACE(cnpj.toStdString());
    const NfseModel n = nfse(chave(cnpj));
    // The company and the DPS stay the same in both passes; what varies is the CNPJ inside the
    // key, and with it the QR code and the barcode.
    const QString pdf = gravar(danfse().gerarDanfsePdf(dps(), empresa(), n));
    EXPECT_EQ(paginas(pdf), 1);
    const QString t = texto(pdf);
    for (const QString& esperado :
         {QStringLiteral("Nº 000000457"), NFSeDanfseService::_formatarChaveNacional(n.chaveAcesso),
          QStringLiteral("Amb: HOMOLOGAÇÃO"), QStringLiteral("2,00%"), QStringLiteral("R$ 1.500,50"),
          QStringLiteral("R$ 1.411,84"), QStringLiteral("CPF/CNPJ: 12.ABC.345/01DE-35"), QStringLiteral("| NBS: 1.2001.10.00"),
          QStringLiteral("Competência: 25/03/2026")})
      EXPECT_TRUE(t.contains(esperado)) << esperado.toStdString() << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("NÃO AUTORIZADO")));
    // Decoding the rendered page proves that the symbols can be read at print size and not merely
    // that they were drawn. The Code 128 must return the whole key, letters included.
    const QStringList lidos = simbolos(pdf);
    EXPECT_TRUE(lidos.contains(QStringLiteral("QR-Code:") + NFSeDanfseService::obterUrlQrCodeNacional(n.chaveAcesso)))
        << lidos.join('\n').toStdString();
    EXPECT_TRUE(lidos.contains(QStringLiteral("CODE-128:") + n.chaveAcesso)) << lidos.join('\n').toStdString();
  }
}

TEST_F(DanfsePdf, FaixaDoCanceladoFraseDoSimplesSoParaOSimplesEChaveVaziaSemCodigo) {
  const QString frase = QStringLiteral("optante pelo Simples Nacional");
  // The first two cases differ in the environment alone, which isolates the homologation mark. The
  // third, cancelled, shows the unauthorised banner and not that mark, though its environment is
  // 2.
  struct Caso {
    QString status;
    QString regime;
    QString crt;
    QString ambiente;
    bool banner;
    bool simples;
    bool homologacao;  // the mark the print dialog names for a DPS of environment 2
  } casos[] = {{"AUTORIZADA", "Simples Nacional", "1", "2", false, true, true},
               {"AUTORIZADA", "Simples Nacional", "1", "1", false, true, false},
               {"CANCELADA", "Lucro Presumido", "3", "2", true, false, false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE((c.status + QLatin1Char(' ') + c.ambiente).toStdString());
    EmpresaModel e = empresa();
    e.regimeTributario = c.regime;
    e.crt = c.crt;
    NfseModel n = nfse();
    n.status = c.status;
    NfseDpsModel d = dps();
    d.ambiente = c.ambiente;
    // pdftotext -layout pads with blanks and breaks lines as the page does; simplified() reduces
    // each run to one blank so that a sentence that wraps is still found.
    const QString t = texto(gravar(danfse().gerarDanfsePdf(d, e, n))).simplified();
    EXPECT_EQ(t.contains(QStringLiteral("DOCUMENTO NÃO AUTORIZADO — SEM VALOR FISCAL")), c.banner);
    EXPECT_EQ(t.contains(QStringLiteral("DOCUMENTO EMITIDO EM AMBIENTE DE HOMOLOGAÇÃO — SEM VALOR FISCAL")),
              c.homologacao)
        << t.toStdString();
    EXPECT_EQ(t.contains(frase), c.simples) << t.toStdString();
    // the special regime the DPS declares (regEspTrib 0), not the company's tax regime
    EXPECT_TRUE(t.contains(QStringLiteral("Regime Especial: Nenhum"))) << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("Regime Especial: ") + c.regime));
    EXPECT_TRUE(t.contains(QStringLiteral("Consulta da autenticidade disponível")));
  }
  // no key: no barcode (and the QR of an empty key still points at the portal)
  const QString pdf = gravar(danfse().gerarDanfsePdf(dps(), empresa(), nfse(QString())));
  EXPECT_EQ(paginas(pdf), 1);
  for (const QString& l : simbolos(pdf)) EXPECT_FALSE(l.startsWith(QStringLiteral("CODE-128:"))) << l.toStdString();
}

TEST_F(DanfsePdf, LogoDaEmpresaOuOIconeDoSistemaQuandoFaltaOuNaoAbre) {
  // Paints a plain image whose size is its identity: 120x60 for the logo and 40x40 for the icon,
  // told apart later in the list of pdfimages. The folder is created first because QImage::save
  // does not create it.
  const auto imagemDe = [&](const QString& caminho, int w, int h) {
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(0x20, 0x60, 0xA0));
    return img.save(caminho);
  };
  const QString logo = pasta_.filePath(QStringLiteral("logo.png"));
  ASSERT_TRUE(imagemDe(logo, 120, 60));
  // the application's icon, found under the working folder's assets
  ASSERT_TRUE(imagemDe(pasta_.filePath(QStringLiteral("assets/images/sistema/balcora_icone.png")), 40, 40));
  // The working folder belongs to the whole process, so it is kept here and restored at the end.
  // Use EXPECT rather than ASSERT in between: an early return would leave later tests in a folder
  // that is deleted with the fixture.
  const QString antes = QDir::currentPath();
  QDir::setCurrent(pasta_.path());
  const auto tamanhos = [&](const std::optional<QString>& caminho) {
    EmpresaModel e = empresa();
    e.logoPath = caminho;
    const QString pdf = gravar(danfse().gerarDanfsePdf(dps(), e, nfse()));
    EXPECT_EQ(paginas(pdf), 1);
    QStringList out;
    // Matches the rows of the image table, page, number, type, width, height, and takes the last
    // two: a row starting 1 0 image 120 60 gives 120x60. The heading and the dashes do not start
    // with a number and drop out.
    const QRegularExpression linha(QStringLiteral("^\\s*\\d+\\s+\\d+\\s+\\w+\\s+(\\d+)\\s+(\\d+)\\s"));
    for (const QString& l : rodar("pdfimages", {"-list", pdf}).split(QLatin1Char('\n')))
      if (const auto m = linha.match(l); m.hasMatch()) out << m.captured(1) + 'x' + m.captured(2);
    return out;
  };
  const QStringList proprio = tamanhos(logo);
  EXPECT_TRUE(proprio.contains(QStringLiteral("120x60"))) << proprio.join(' ').toStdString();
  EXPECT_FALSE(proprio.contains(QStringLiteral("40x40")));
  // No path, a path of blanks and a path to a missing file must all end in the icon, still on a
  // single page.
  for (const std::optional<QString>& outro :
       {std::optional<QString>(), std::optional<QString>(QStringLiteral("  ")),
        std::optional<QString>(pasta_.filePath(QStringLiteral("nao-existe.png")))}) {
    const QStringList l = tamanhos(outro);
    EXPECT_FALSE(l.contains(QStringLiteral("120x60")));
    EXPECT_TRUE(l.contains(QStringLiteral("40x40"))) << l.join(' ').toStdString();
  }
  QDir::setCurrent(antes);
}

}  // namespace danfse_teste
