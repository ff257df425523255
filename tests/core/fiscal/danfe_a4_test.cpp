// The A4 DANFE NF-e judged by the PDF tools: pdfinfo opens it, pdftotext reads its pages,
// pdftoppm renders them and zbarimg reads the Code 128 of the key.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "danfe_apoio.h"
#include "services/fiscal/danfe/fiscal_danfe_service.h"

using namespace DanfeApoio;

namespace {

// gtest builds a new fixture for each test, so the folder and the copy counter start fresh and no
// file passes from one test to another. A test sends a document through gerar, stores the bytes
// with gravar and then asks the external tools, run by rodar, what the file holds.
class DanfeA4 : public ::testing::Test {
 protected:
  void SetUp() override {
    // One missing tool skips the test, even if that test does not use it. A skip raised in SetUp
    // keeps the body from running, so the result reads as skipped and not as failed.
    for (const char* p : {"pdfinfo", "pdftotext", "pdftoppm", "zbarimg", "pdfimages"})
      if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty()) GTEST_SKIP() << p << " ausente";
    ASSERT_TRUE(pasta_.isValid());
  }

  // Returns the path the tools read. The default name is the same at every call, so a second call
  // in one test overwrites the first PDF: read what you need from it before storing the next.
  QString gravar(const QByteArray& pdf, const QString& nome = QStringLiteral("danfe.pdf")) {
    const QString caminho = pasta_.filePath(nome);
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    // BALCORA_DANFE_PASTA keeps a copy of each PDF there, to look at
    if (const QString copia = qEnvironmentVariable("BALCORA_DANFE_PASTA"); !copia.isEmpty()) {
      // The test name and a running number keep the copies apart, as a table-driven test stores
      // one PDF per case under the same working name. The copy is optional, so failing to open it
      // does not fail the test.
      QFile c(copia + QLatin1Char('/') +
              QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) + QLatin1Char('_') +
              QString::number(++copias_) + QStringLiteral(".pdf"));
      if (c.open(QIODevice::WriteOnly)) c.write(pdf);
    }
    // f closes as it goes out of scope here, which flushes the bytes before the caller starts a
    // tool on the file.
    return caminho;
  }

  // Runs a tool for up to 60 seconds and returns its standard output as text; what it writes to
  // standard error is not part of the result. The arguments go as a list, without a shell, so
  // paths with spaces need no quoting. Pass codigo when the exit code matters.
  static QString rodar(const QString& programa, const QStringList& args, int* codigo = nullptr) {
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(60000);
    if (codigo) *codigo = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
  }

  // Takes the number from the "Pages:" line of pdfinfo. Without that line the result is 0, which
  // no caller accepts, so an unreadable PDF fails the page check too.
  static int paginas(const QString& pdf) {
    int codigo = -1;
    const QString info = rodar(QStringLiteral("pdfinfo"), {pdf}, &codigo);
    EXPECT_EQ(codigo, 0) << info.toStdString();
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
  }

  // The same number as first and last page limits the text to one sheet. -layout keeps the cells
  // of a row on one line with blanks between them, and the final "-" sends the text to standard
  // output, where rodar picks it up.
  static QString textoPagina(const QString& pdf, int pagina) {
    return rodar(QStringLiteral("pdftotext"),
                 {QStringLiteral("-f"), QString::number(pagina), QStringLiteral("-l"), QString::number(pagina),
                  QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  }

  // The Code 128 symbols zbarimg reads on a 300 dpi render of the first page.
  QStringList codigosDeBarras(const QString& pdf) {
    // The base name has no extension: with -singlefile pdftoppm adds just ".png" and no page
    // number, so the name given to zbarimg below has to be this base plus ".png".
    const QString base = pasta_.filePath(QStringLiteral("pagina"));
    rodar(QStringLiteral("pdftoppm"),
          {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
           QStringLiteral("1"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, base});
    const QString saida = rodar(QStringLiteral("zbarimg"),
                                {QStringLiteral("-q"), QStringLiteral("--nodbus"), base + QStringLiteral(".png")});
    // zbarimg prints one line per symbol as type, colon, content. "CODE-128:" is 9 characters
    // long, hence mid(9); symbols of other types are left out.
    QStringList codigos;
    for (const QString& l : saida.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      if (l.startsWith(QStringLiteral("CODE-128:"))) codigos << l.mid(9).trimmed();
    return codigos;
  }

  // The operator "Ana" and the terminal "Caixa 02" are fixed here, and the additional data test
  // searches for both. Without cfg the sheet is made with no fiscal configuration.
  QByteArray gerar(const FiscalDocumentoModel& d, const EmpresaModel& e = empresa(),
                   const std::optional<EmpresaFiscalConfigModel>& cfg = std::nullopt) {
    return FiscalDanfeService::instance().gerarDanfeNfeA4Pdf(ConfiguracaoDanfe{}, d, e, cfg, QStringLiteral("Ana"),
                                                             QStringLiteral("Caixa 02"));
  }

  QTemporaryDir pasta_;
  int copias_ = 0;
};

TEST_F(DanfeA4, SessentaItensEmVariasFolhasCadaUmaComCabecalhoTituloDosItensEFolhaNdeN) {
  const FiscalDocumentoModel d = nfeAutorizada(60);
  const QString pdf = gravar(gerar(d));
  const int n = paginas(pdf);
  // The test needs a page break to check anything about continuation sheets, so it stops here if
  // the 60 items fit on one page.
  ASSERT_GE(n, 2);
  const QString espacada = FiscalDanfeService::_formatarChaveEspacada(chaveNfe());
  // Kept across the pages, so a code repeated on a later sheet is noticed.
  QSet<QString> codigosVistos;
  for (int p = 1; p <= n; ++p) {
    SCOPED_TRACE(p);
    const QString t = textoPagina(pdf, p);
    EXPECT_TRUE(t.contains(QStringLiteral("FOLHA %1/%2").arg(p).arg(n))) << t.toStdString();
    EXPECT_EQ(t.count(QStringLiteral("FOLHA ")), 1);
    // The document stores 1234 and "1"; the sheet pads them to nine and three digits.
    EXPECT_TRUE(t.contains(QStringLiteral("Nº 000001234")));
    EXPECT_TRUE(t.contains(QStringLiteral("SÉRIE 001")));
    EXPECT_TRUE(t.contains(QStringLiteral("MERCEARIA AÇAÍ")));
    EXPECT_TRUE(t.contains(espacada)) << t.toStdString();
    // every item is on exactly one page and its page has the heading row
    const QRegularExpression codigo(QStringLiteral("\\bP(\\d{4})\\b"));
    // A sheet may carry no item at all, for example a last one with just the closing boxes, so the
    // column headings are required only where a code was found.
    bool temItem = false;
    for (auto it = codigo.globalMatch(t); it.hasNext();) {
      const QString c = it.next().captured(0);
      EXPECT_FALSE(codigosVistos.contains(c)) << c.toStdString();
      codigosVistos.insert(c);
      temItem = true;
    }
    if (temItem) {
      EXPECT_TRUE(t.contains(QStringLiteral("DESCRIÇÃO DO PRODUTO / SERVIÇO")));
      EXPECT_TRUE(t.contains(QStringLiteral("VLR. TOTAL")));
    }
    // the receipt stub only on the first sheet
    EXPECT_EQ(t.contains(QStringLiteral("RECEBEMOS DE")), p == 1);
  }
  // The loop rejects repeated codes, so a total of 60 means that no item was lost at a page break
  // either.
  EXPECT_EQ(codigosVistos.size(), 60);
  const QString ultima = textoPagina(pdf, n);
  EXPECT_TRUE(ultima.contains(QStringLiteral("RESERVADO AO FISCO")));
  EXPECT_TRUE(ultima.contains(QStringLiteral("Sistema Emissor Fiscal e Gestão Comercial")));
}

TEST_F(DanfeA4, ChaveEmOnzeGruposECodigo128LidoInclusiveComCnpjDeLetras) {
  for (const QString& chave : {chaveNfe(), chaveNfeAlfanumerica()}) {
    SCOPED_TRACE(chave.toStdString());
    FiscalDocumentoModel d = nfeAutorizada(3);
    // The key is replaced after the document is built; number, series and company stay as they
    // were. The second key has letters, which the barcode has to carry as well as digits.
    d.chaveAcesso = chave;
    const QString pdf = gravar(gerar(d));
    EXPECT_EQ(paginas(pdf), 1);
    const QString t = textoPagina(pdf, 1);
    const QStringList grupos = FiscalDanfeService::_formatarChaveEspacada(chave).split(QLatin1Char(' '));
    // 44 characters in groups of four make 11 groups.
    ASSERT_EQ(grupos.size(), 11);
    EXPECT_TRUE(t.contains(grupos.join(QLatin1Char(' '))));
    // Comparing the whole list demands exactly one Code 128 symbol on the page, with the key
    // unspaced: a missing, misread or second symbol fails.
    EXPECT_EQ(codigosDeBarras(pdf), QStringList{chave});
  }
}

TEST_F(DanfeA4, ChaveInvalidaSemCodigoDeBarrasNumaLinha) {
  FiscalDocumentoModel d = nfeAutorizada(2);
  // Swaps the check digit for one that is sure to differ: '1' if the right one is '0', otherwise
  // '0'. The key keeps its 44 characters, so length alone cannot give it away.
  d.chaveAcesso = chaveNfe().left(43) + QLatin1Char(chaveNfe().endsWith(QLatin1Char('0')) ? '1' : '0');
  const QString pdf = gravar(gerar(d));
  const QString t = textoPagina(pdf, 1);
  EXPECT_TRUE(codigosDeBarras(pdf).isEmpty());
  // Found here without blanks, unlike a valid key, which is printed in groups of four.
  EXPECT_TRUE(t.contains(d.chaveAcesso)) << t.toStdString();
  EXPECT_TRUE(t.contains(QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO")));
  EXPECT_TRUE(t.contains(QStringLiteral("Consulta de autenticidade no portal nacional da NF-e:")));
}

// Each case changes a fresh authorised note through ajuste, then lists texts the page must have
// and texts it must not have. To cover another situation, add a row.
TEST_F(DanfeA4, AvisoEtiquetaEProtocoloConformeASituacao) {
  struct Caso {
    const char* nome;
    std::function<void(FiscalDocumentoModel&)> ajuste;
    QStringList presentes;
    QStringList ausentes;
  };
  const Caso casos[] = {
      {"autorizada em producao",
       [](FiscalDocumentoModel&) {},
       {QStringLiteral("115260000054321 - 25/03/2026 14:05:09")},
       {QStringLiteral("CONTINGÊNCIA"), QStringLiteral("HOMOLOGAÇÃO"), QStringLiteral("NÃO AUTORIZADA")}},
      {"autorizada em homologacao",
       [](FiscalDocumentoModel& d) { d.ambiente = QStringLiteral("HOMOLOGACAO"); },
       {QStringLiteral("DANFE EMITIDO EM AMBIENTE DE HOMOLOGAÇÃO — SEM VALOR FISCAL")},
       {QStringLiteral("NÃO AUTORIZADA")}},
      {"contingencia",
       [](FiscalDocumentoModel& d) {
         // tipoEmissao is left alone: the status by itself must bring the banner.
         // NotaEmitidaOfflineConformeASituacao covers the combination with tipoEmissao "9".
         d.statusFiscal = StatusDocumentoFiscal::contingencia;
         d.protocoloAutorizacao.reset();
         d.motivoContingencia = QStringLiteral("Sem conexão com a SEFAZ");
       },
       {QStringLiteral("DANFE EMITIDO EM CONTINGÊNCIA — PENDENTE DE AUTORIZAÇÃO PELA SEFAZ"),
        QStringLiteral("Motivo: Sem conexão com a SEFAZ"), QStringLiteral("EMISSÃO EM CONTINGÊNCIA OFFLINE")},
       {QStringLiteral("NÃO AUTORIZADA")}},
      {"rejeitada",
       [](FiscalDocumentoModel& d) {
         d.statusFiscal = StatusDocumentoFiscal::rejeitado;
         d.protocoloAutorizacao.reset();
         d.mensagemRejeicao = QStringLiteral("Duplicidade de NF-e");
         // Both reasons are filled in, and "outro texto" is listed as absent: mensagemRejeicao
         // wins over xmotivo.
         d.xmotivo = QStringLiteral("outro texto");
       },
       {QStringLiteral("DOCUMENTO NÃO AUTORIZADO PELA SEFAZ — SEM VALOR FISCAL"),
        QStringLiteral("Motivo da Rejeição: Duplicidade de NF-e"), QStringLiteral("NÃO AUTORIZADA"),
        QStringLiteral("NÃO AUTORIZADO / SEM VALOR FISCAL")},
       {QStringLiteral("outro texto")}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    FiscalDocumentoModel d = nfeAutorizada(1);
    c.ajuste(d);
    const QString t = textoPagina(gravar(gerar(d)), 1);
    for (const QString& s : c.presentes) EXPECT_TRUE(t.contains(s)) << s.toStdString() << "\n" << t.toStdString();
    for (const QString& s : c.ausentes) EXPECT_FALSE(t.contains(s)) << s.toStdString();
  }
}

// An NF-e issued offline, as the authority last answered: the pending banner only while it
// waits in contingency; authorised, the protocol with its date.
TEST_F(DanfeA4, NotaEmitidaOfflineConformeASituacao) {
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
    FiscalDocumentoModel d = nfeAutorizada(1);
    // Set for every row, so the rows differ by status. A banner that depended on tipoEmissao alone
    // would also show on the authorised, cancelled and rejected notes and fail here.
    d.tipoEmissao = QStringLiteral("9");
    d.statusFiscal = c.status;
    // These two states have no authorisation to print. The cancelled note keeps its protocol and
    // date, and the table expects to see them.
    if (c.status == StatusDocumentoFiscal::contingencia || c.status == StatusDocumentoFiscal::rejeitado) {
      d.protocoloAutorizacao.reset();
      d.dataAutorizacao.reset();
    }
    const QString t = textoPagina(gravar(gerar(d)), 1);
    EXPECT_EQ(t.contains(QStringLiteral("PENDENTE DE AUTORIZAÇÃO")), c.pendente) << t.toStdString();
    EXPECT_EQ(t.contains(QStringLiteral("115260000054321 - 25/03/2026 14:05:09")), c.protocolo);
  }
}

TEST_F(DanfeA4, ItensDestinatarioTransporteEDadosAdicionais) {
  FiscalDocumentoModel d = nfeAutorizada(0);
  FiscalDocumentoItemModel a = DanfeApoio::item(7, QString(), QStringLiteral("Farinha d'água fina"), 1.5, 1000);
  // Replaces the 1500 that item works out from 1.5 x 1000. The net value is then 1000 - 100 + 50 =
  // 950 cents, the "R$ 9,50" expected below, and 18% of that base gives the 171 of ICMS.
  a.valorTotalBrutoCentavos = 1000;
  a.valorDescontoCentavos = 100;
  a.valorAcrescimoCentavos = 50;
  // a code that carries ICMS: the rate shows only where the item's group has a base
  a.csosnCstIcms = QStringLiteral("900");
  a.aliquotaIcms = 18;
  a.valorBcIcmsCentavos = 950;
  a.valorIcmsCentavos = 171;
  FiscalDocumentoItemModel b =
      DanfeApoio::item(8, QStringLiteral("X1"),
                       QStringLiteral("Descrição longa que não cabe numa só linha da coluna e por "
                                      "isso segue quebrada sem perder nenhuma palavra final"),
                       2, 500);
  d.itens = {a, b};
  // With no recipient data the page must say "CONSUMIDOR FINAL", and the "BELÉM - PA" expected
  // below has the company's address as its one source in this data.
  d.destinatarioCpfCnpj.reset();
  d.destinatarioNome.reset();
  d.destinatarioLogradouro.reset();
  d.destinatarioNumero.reset();
  d.destinatarioBairro.reset();
  d.destinatarioMunicipio.reset();
  d.destinatarioUf.reset();
  d.destinatarioCep.reset();
  d.valorIcmsCentavos = 0;
  // IBS is not set, so the taxes line must show R$ 0,00 for it next to R$ 0,90 for CBS, and not
  // drop it.
  d.valorCbsCentavos = 90;
  d.transpPesoBruto = 12.5;
  d.transpQtdVolumes = 0;
  EmpresaModel e = empresa();
  // The two fields disagree: the Simples Nacional sentence is still expected with crt "3", because
  // regimeTributario is "1".
  e.crt = QStringLiteral("3");
  e.regimeTributario = QStringLiteral("1");
  EmpresaFiscalConfigModel cfg = configFiscal();
  cfg.informacoesComplementares = QStringLiteral("Texto fixo da empresa");
  // the text typed on the NF-e screen prints as typed
  d.informacoesContribuinte = QStringLiteral("Observação: entrega às 14h <portão B> & \"doca 2\"");
  const QString t = textoPagina(gravar(gerar(d, e, cfg)), 1);
  // Turns each run of blanks and line breaks into one space, so a phrase is found even when the
  // layout pads or wraps it. t is kept for the check that depends on where a line starts.
  const QString junto = QString(t).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
  for (const char* s :
       {"R$ 9,50", "1,5", "18%", "0%", "CONSUMIDOR FINAL", "BELÉM - PA", "SEM OCORRÊNCIA DE TRANSPORTE", "9-SEM FRETE",
        "12,500 kg", "OPTANTE PELO SIMPLES NACIONAL", "Total IBS: R$ 0,00 | Total CBS: R$ 0,90",
        "Texto fixo da empresa", "Operador: Ana | Terminal: Caixa 02", "palavra final",
        "Observação: entrega às 14h <portão B> & \"doca 2\""}) {
    EXPECT_TRUE(junto.contains(QString::fromUtf8(s))) << s << "\n" << t.toStdString();
  }
  // a non-contributor (indIEDest 9) has no state registration to print; "ISENTO" is an exempt
  // contributor's (2)
  EXPECT_FALSE(junto.contains(QStringLiteral("ISENTO"))) << t.toStdString();
  {
    // Only the indicator changes in this copy, so the word can be put down to it. Storing this PDF
    // overwrites the previous one, whose text is already in t.
    FiscalDocumentoModel isento = d;
    isento.destinatarioIndicadorIe = QStringLiteral("2");
    const QString ti = textoPagina(gravar(gerar(isento, e, cfg)), 1);
    EXPECT_TRUE(ti.contains(QStringLiteral("ISENTO"))) << ti.toStdString();
  }
  // the approximate taxes, labelled as the estimate they are
  EXPECT_TRUE(junto.contains(QStringLiteral("Valor aprox. dos tributos: R$ "))) << t.toStdString();
  EXPECT_TRUE(junto.contains(QStringLiteral("Fonte: Estimativa propria.")));
  // the item without a code shows its number
  EXPECT_TRUE(QRegularExpression(QStringLiteral("\\n\\s*7\\s+Farinha")).match(t).hasMatch()) << t.toStdString();
  // the emission line is the last of the box, and operator and terminal stand twice
  EXPECT_EQ(junto.count(QStringLiteral("Operador: Ana | Terminal: Caixa 02")), 2);
}

TEST_F(DanfeA4, LogoDaEmpresaELogoQueFalhaCaiParaOSemImagem) {
  const QString logo = pasta_.filePath(QStringLiteral("logo.png"));
  QImage img(120, 60, QImage::Format_RGB32);
  img.fill(QColor(0x20, 0x60, 0xA0));
  ASSERT_TRUE(img.save(logo));
  const QString quebrado = pasta_.filePath(QStringLiteral("quebrado.png"));
  {
    // The inner block closes the file, so its content is on disk before a PDF is made with it.
    QFile f(quebrado);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("isto nao e uma imagem");
  }
  // Returns how many images the PDF embeds: pdfimages prints two heading lines and then one per
  // image, so three lines mean 1 and two lines mean 0.
  const auto imagens = [&](const QString& caminhoLogo) {
    EmpresaModel e = empresa();
    e.logoPath = caminhoLogo;
    const QString pdf = gravar(gerar(nfeAutorizada(1), e), QStringLiteral("logo.pdf"));
    EXPECT_EQ(paginas(pdf), 1);
    const QString lista = rodar(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    return lista.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size() - 2;  // two heading lines
  };
  // One image with a good logo and none with a bad one also shows that nothing else on the sheet,
  // the barcode included, is embedded as an image.
  EXPECT_EQ(imagens(logo), 1);
  EXPECT_EQ(imagens(quebrado), 0);
  EXPECT_EQ(imagens(pasta_.filePath(QStringLiteral("nao-existe.png"))), 0);
}

}  // namespace

// The note's registered correction letter is printed in the additional data: the latest one, as it
// replaces the earlier; a note without one prints none.
TEST_F(DanfeA4, CartaDeCorrecaoMaisRecenteNosDadosAdicionais) {
  FiscalDocumentoModel d = nfeAutorizada(0);
  // The same note without events comes first, so the heading found later must come from the
  // letters.
  const QString semCarta = textoPagina(gravar(gerar(d)), 1);
  EXPECT_FALSE(semCarta.contains(QStringLiteral("CARTA DE CORREÇÃO"))) << semCarta.toStdString();
  const auto carta = [](int n, const char* texto, const char* protocolo) {
    return FiscalDocumentoEventoModel::cartaCorrecao(n, QString::fromUtf8(texto), QString::fromLatin1(protocolo),
                                                     QStringLiteral("135"), QStringLiteral("Evento registrado"),
                                                     QDateTime(QDate(2026, 3, 10), QTime(9, 30)), {}, {}, {});
  };
  // Letter 2 stands before letter 1 and both carry the same date, so neither the last place in the
  // list nor the date points to the right one. Taking the last element would print the plate text
  // and fail.
  d.eventos = {carta(2, "Volumes: 3 caixas", "135260000000889"), carta(1, "Placa ABC1D23", "135260000000888")};
  const QString t = textoPagina(gravar(gerar(d)), 1);
  const QString junto = QString(t).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
  EXPECT_TRUE(junto.contains(QStringLiteral(
      "CARTA DE CORREÇÃO ELETRÔNICA nº 2 (Protocolo 135260000000889, 10/03/2026 09:30): Volumes: 3 caixas")))
      << t.toStdString();
  EXPECT_FALSE(junto.contains(QStringLiteral("Placa ABC1D23"))) << t.toStdString();
}
