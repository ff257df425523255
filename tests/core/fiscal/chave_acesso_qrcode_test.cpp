#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTimeZone>

#include "core/app_exception.h"
#include "services/fiscal/fiscal_chave_acesso_helper.h"
#include "services/fiscal/nfce_qrcode_service.h"

namespace {

// Written apart from the program: the weights as a table read from the right, each
// character worth its code minus 48.
int dvIndependente(const std::string& corpo) {
  static const int pesos[] = {2, 3, 4, 5, 6, 7, 8, 9};
  long soma = 0;
  for (size_t k = 0; k < corpo.size(); ++k) soma += (corpo[corpo.size() - 1 - k] - 48) * pesos[k % 8];
  const long resto = soma % 11;
  return resto <= 1 ? 0 : static_cast<int>(11 - resto);
}

QDateTime em(int ano, int mes) { return QDateTime(QDate(ano, mes, 15), QTime(10, 0), Qt::UTC); }

struct CasoChave {
  const char* cnpj;
  const char* uf;
  QDateTime data;
  const char* modelo;
  qint64 numero;
  const char* serie;
  const char* tpEmis;
  const char* inicioEsperado;  // the 35 characters before the random code
};

TEST(FiscalChaveAcesso, TabelaDeChavesTemOLeiauteEODigitoDeUmaImplementacaoIndependente) {
  const CasoChave casos[] = {
      {"11.222.333/0001-81", "35", em(2026, 3), "65", 4567, "1", "1", "35260311222333000181650010000045671"},
      {"11222333000181", "3", em(2026, 12), "55", 1, "", "1", "03261211222333000181550010000000011"},
      {"11222333000181", "350", em(2100, 1), "55", 999999999, "1000", "9", "35000111222333000181551009999999999"},
      {"11222333000181", "15", em(2026, 7), "65", 10, "7", "9", "15260711222333000181650070000000109"},
      {"123.456.789-09", "41", em(2026, 5), "57", 3, "1", "1", "41260500012345678909570010000000031"},
      {"12.ABC.345/01DE-35", "35", em(2026, 3), "65", 4567, "1", "1", "35260312ABC34501DE35650010000045671"},
      {"12abc34501de35", "33", em(2027, 1), "55", 12, "2", "1", "33270112ABC34501DE35550020000000121"},
  };
  for (const CasoChave& c : casos) {
    const QString chave = FiscalChaveAcessoHelper::gerarChaveAcesso(
        QString::fromUtf8(c.cnpj), QString::fromLatin1(c.uf), c.data, QString::fromLatin1(c.modelo), c.numero,
        QString::fromLatin1(c.serie), QString::fromLatin1(c.tpEmis));
    SCOPED_TRACE(chave.toStdString());
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(chave.left(35), QString::fromLatin1(c.inicioEsperado));
    const int aleatorio = chave.mid(35, 8).toInt();
    EXPECT_GE(aleatorio, 10000000);
    EXPECT_LE(aleatorio, 99999998);
    EXPECT_EQ(chave.at(43).digitValue(), dvIndependente(chave.left(43).toStdString()));
    EXPECT_TRUE(FiscalChaveAcessoHelper::validarChaveAcesso(chave));
  }
}

TEST(FiscalChaveAcesso, DigitoNosCasosDeRestoEComprimentoErrado) {
  // Bodies found by walking the last digit until the remainder wanted appears.
  for (int restoDesejado : {0, 1, 5, 10}) {
    std::string corpo = "3526031122233300018165001000004567112345678";
    bool achou = false;
    for (int tentativa = 0; tentativa < 100 && !achou; ++tentativa) {
      corpo[41] = static_cast<char>('0' + tentativa / 10);
      corpo[42] = static_cast<char>('0' + tentativa % 10);
      long soma = 0;
      for (size_t k = 0; k < corpo.size(); ++k)
        soma += (corpo[corpo.size() - 1 - k] - 48) * (2 + static_cast<int>(k % 8));
      achou = soma % 11 == restoDesejado;
    }
    ASSERT_TRUE(achou) << restoDesejado;
    const int esperado = restoDesejado <= 1 ? 0 : 11 - restoDesejado;
    EXPECT_EQ(FiscalChaveAcessoHelper::calcularDigitoVerificador(QString::fromStdString(corpo)), esperado)
        << "resto " << restoDesejado;
  }
  for (int tamanho : {42, 44}) {
    try {
      FiscalChaveAcessoHelper::calcularDigitoVerificador(QString(tamanho, QLatin1Char('1')));
      ADD_FAILURE() << "aceitou " << tamanho;
    } catch (const AppException& e) {
      EXPECT_EQ(
          e.mensagem(),
          QStringLiteral("A chave para cálculo do DV deve conter exatamente 43 dígitos. Recebido: %1").arg(tamanho));
    }
  }
  try {
    FiscalChaveAcessoHelper::gerarChaveAcesso(QStringLiteral("112223330001811"), QStringLiteral("35"), em(2026, 3),
                                              QStringLiteral("65"), 1, QStringLiteral("1"), QStringLiteral("1"));
    ADD_FAILURE() << "aceitou CNPJ de 15 dígitos";
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(), QStringLiteral("CNPJ deve conter 14 dígitos. Recebido: 112223330001811"));
  }
  EXPECT_THROW(
      FiscalChaveAcessoHelper::gerarChaveAcesso(QStringLiteral("11222333000181"), QStringLiteral("35"), em(2026, 3),
                                                QStringLiteral("65"), 1, QStringLiteral("1"), QStringLiteral("x")),
      AppException);
}

TEST(FiscalChaveAcesso, ValidacaoAceitaSeparadoresERecusaChavesMalFormadas) {
  const QString chave =
      FiscalChaveAcessoHelper::gerarChaveAcesso(QStringLiteral("12ABC34501DE35"), QStringLiteral("35"), em(2026, 3),
                                                QStringLiteral("55"), 77, QStringLiteral("1"), QStringLiteral("1"));
  QString comSeparadores;
  for (int i = 0; i < 44; i += 4)
    comSeparadores += chave.mid(i, 4) + (i % 8 == 0 ? QStringLiteral(" ") : QStringLiteral("."));
  EXPECT_TRUE(FiscalChaveAcessoHelper::validarChaveAcesso(comSeparadores));
  QString ultimoErrado = chave;
  ultimoErrado[43] = QChar(u'0' + (chave.at(43).digitValue() + 1) % 10);
  EXPECT_FALSE(FiscalChaveAcessoHelper::validarChaveAcesso(ultimoErrado));
  EXPECT_FALSE(FiscalChaveAcessoHelper::validarChaveAcesso(chave.left(43)));
  EXPECT_FALSE(FiscalChaveAcessoHelper::validarChaveAcesso(chave + QLatin1Char('1')));
  // A letter outside the CNPJ's twelve positions is no key, whatever its check digit.
  QString letraForaDoCnpj = chave.left(30) + QLatin1Char('A') + chave.mid(31, 12);
  letraForaDoCnpj += QString::number(dvIndependente(letraForaDoCnpj.toStdString()));
  EXPECT_FALSE(FiscalChaveAcessoHelper::validarChaveAcesso(letraForaDoCnpj));
  EXPECT_FALSE(FiscalChaveAcessoHelper::validarChaveAcesso(QString()));
}

TEST(FiscalChaveAcesso, DuasChavesDosMesmosDadosDiferemSoNoCodigoENoDigito) {
  auto gerar = [] {
    return FiscalChaveAcessoHelper::gerarChaveAcesso(QStringLiteral("11222333000181"), QStringLiteral("35"),
                                                     em(2026, 3), QStringLiteral("65"), 1, QStringLiteral("1"),
                                                     QStringLiteral("1"));
  };
  const QString a = gerar();
  QString b = gerar();
  for (int i = 0; i < 5 && b == a; ++i) b = gerar();
  EXPECT_EQ(a.left(35), b.left(35));
  EXPECT_NE(a.mid(35, 8), b.mid(35, 8));
}

// ---- QR code ----

const QString kChave = QStringLiteral("35260311222333000181650010000045671123456786");
const QString kCsc = QStringLiteral("CSC-SECRETO-123");

QString sha1Maiusculo(const QString& texto) {
  return QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha1).toHex().toUpper());
}

TEST(NfceQrCode, EnderecosPorUfEAmbiente) {
  const NfceQrCodeService& s = NfceQrCodeService::instance();
  EXPECT_EQ(s.obterUrlConsultaChave(AmbienteFiscal::producao, QStringLiteral(" sp ")),
            s.obterUrlConsultaChave(AmbienteFiscal::producao, QStringLiteral("SP")));
  EXPECT_TRUE(
      s.obterUrlConsultaChave(AmbienteFiscal::producao, QStringLiteral("SP")).endsWith(QStringLiteral("/qrcode")));
  EXPECT_NE(s.obterUrlConsultaChave(AmbienteFiscal::producao, QStringLiteral("SP")),
            s.obterUrlConsultaChave(AmbienteFiscal::homologacao, QStringLiteral("SP")));
  EXPECT_EQ(s.obterUrlConsultaChave(AmbienteFiscal::homologacao, QStringLiteral("RR")),
            QStringLiteral("http://200.174.88.103:8080/nfce/servlet/qrcode"));
  EXPECT_TRUE(s.obterUrlConsultaChave(AmbienteFiscal::homologacao, QStringLiteral("AM"))
                  .endsWith(QStringLiteral("/qrcode-nfce-hom/consulta")));
  for (const QString& uf : {QStringLiteral("XX"), QString(), QStringLiteral("EX")}) {
    EXPECT_EQ(s.obterUrlConsultaChave(AmbienteFiscal::producao, uf),
              QStringLiteral("https://www.nfe.fazenda.gov.br/nfce"));
    EXPECT_EQ(s.obterUrlConsultaChave(AmbienteFiscal::homologacao, uf),
              QStringLiteral("https://www.nfe.fazenda.gov.br/nfce"));
  }
}

TEST(NfceQrCode, OnlineOfflineEFormaCurta) {
  const NfceQrCodeService& s = NfceQrCodeService::instance();
  const QDateTime dia5(QDate(2026, 3, 5), QTime(9, 0), Qt::OffsetFromUTC, -10800);
  const QString base = s.obterUrlConsultaChave(AmbienteFiscal::homologacao, QStringLiteral("SP"));

  const QString online = s.gerarQrCode(AmbienteFiscal::homologacao, kChave, kCsc, QStringLiteral(" 000001 "), dia5,
                                       1040, QStringLiteral("SP"), false);
  const QString pOnline = kChave + QStringLiteral("|2|2|1");
  EXPECT_EQ(online, base + QStringLiteral("?p=") + pOnline + QLatin1Char('|') + sha1Maiusculo(pOnline + kCsc));

  const QString idComLetras = s.gerarQrCode(AmbienteFiscal::producao, kChave, kCsc, QStringLiteral(" ID7 "), dia5, 1040,
                                            QStringLiteral("SP"), false);
  EXPECT_TRUE(idComLetras.contains(kChave + QStringLiteral("|2|1|ID7|"))) << idComLetras.toStdString();

  // Offline: day with two digits, total with two decimals, the digest as hexadecimal of its
  // base64 text (lower case) while the hash is upper case.
  const QString digest = QStringLiteral("Vd8XZ0kLpRMuy1Vz2pBbA1cfk0I=");
  const QString offline =
      s.gerarQrCode(AmbienteFiscal::homologacao, kChave, kCsc, QStringLiteral("000001"), dia5, 1000,
                    QStringLiteral("SP"), true, QStringLiteral("  ") + digest + QStringLiteral(" "));
  const QString hexDigest = QString::fromLatin1(digest.toUtf8().toHex());
  ASSERT_EQ(hexDigest.size(), 56);
  const QString pOffline = kChave + QStringLiteral("|2|2|05|10.00|") + hexDigest + QStringLiteral("|1");
  EXPECT_EQ(offline, base + QStringLiteral("?p=") + pOffline + QLatin1Char('|') + sha1Maiusculo(pOffline + kCsc));
  EXPECT_EQ(hexDigest, hexDigest.toLower());
  EXPECT_NE(online.section(QLatin1Char('|'), -1), offline.section(QLatin1Char('|'), -1));

  const QString semDigest = s.gerarQrCode(AmbienteFiscal::homologacao, kChave, kCsc, QStringLiteral("1"), dia5, 1000,
                                          QStringLiteral("SP"), true);
  EXPECT_TRUE(semDigest.contains(QStringLiteral("|10.00||1|"))) << semDigest.toStdString();

  for (const auto& [csc, id] : {std::pair{QString(), QStringLiteral("1")}, std::pair{kCsc, QStringLiteral("   ")}}) {
    EXPECT_EQ(s.gerarQrCode(AmbienteFiscal::producao, kChave, csc, id, dia5, 1000, QStringLiteral("SP"), false),
              s.obterUrlConsultaChave(AmbienteFiscal::producao, QStringLiteral("SP")) + QStringLiteral("?chNFe=") +
                  kChave + QStringLiteral("&tpAmb=1"));
  }
  EXPECT_FALSE(online.contains(kCsc));
}

}  // namespace
