#include "services/fiscal/fiscal_xml_escrita.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <string>

namespace fiscalxml {

QString decimal(double valor, int casas) {
  if (!std::isfinite(valor)) valor = 0;
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(valor), std::chars_format::fixed);
  const std::string s(buf, r.ptr);
  const auto ponto = s.find('.');
  std::string inteiro = ponto == std::string::npos ? s : s.substr(0, ponto);
  std::string fracao = ponto == std::string::npos ? std::string() : s.substr(ponto + 1);
  const bool sobe = static_cast<int>(fracao.size()) > casas && fracao[static_cast<size_t>(casas)] >= '5';
  fracao.resize(static_cast<size_t>(casas), '0');
  std::string digitos = inteiro + fracao;
  if (sobe) {
    int i = static_cast<int>(digitos.size()) - 1;
    for (; i >= 0; --i) {
      if (digitos[static_cast<size_t>(i)] == '9') {
        digitos[static_cast<size_t>(i)] = '0';
      } else {
        ++digitos[static_cast<size_t>(i)];
        break;
      }
    }
    if (i < 0) digitos.insert(digitos.begin(), '1');
  }
  inteiro = digitos.substr(0, digitos.size() - static_cast<size_t>(casas));
  fracao = digitos.substr(digitos.size() - static_cast<size_t>(casas));
  const auto primeiro = inteiro.find_first_not_of('0');
  inteiro = primeiro == std::string::npos ? std::string("0") : inteiro.substr(primeiro);
  const bool zero = digitos.find_first_not_of('0') == std::string::npos;
  std::string texto = (valor < 0 && !zero ? "-" : "") + inteiro;
  if (casas > 0) texto += "." + fracao;
  return QString::fromLatin1(texto.c_str());
}

QString umaLinha(const QString& texto) {
  static const QRegularExpression quebras(QStringLiteral("[\\r\\n\\t]+"));
  return texto.trimmed().replace(quebras, QStringLiteral(" "));
}

void TotaisIbsCbs::somar(bool exigeGrupo, qint64 base, qint64 ibsUf, qint64 ibsMun, qint64 cbs) {
  possuiItens_ = true;
  if (!exigeGrupo) return;
  base_ += base;
  ibsUf_ += ibsUf;
  ibsMun_ += ibsMun;
  cbs_ += cbs;
}

void TotaisIbsCbs::escrever(xmlNodePtr total) const {
  const QString zero = QStringLiteral("0.00");
  xmlNodePtr tot = filho(total, "IBSCBSTot");
  texto(tot, "vBCIBSCBS", dinheiro(base_));
  xmlNodePtr gIbs = filho(tot, "gIBS");
  xmlNodePtr gUf = filho(gIbs, "gIBSUF");
  texto(gUf, "vDif", zero);
  texto(gUf, "vDevTrib", zero);
  texto(gUf, "vIBSUF", dinheiro(ibsUf_));
  xmlNodePtr gMun = filho(gIbs, "gIBSMun");
  texto(gMun, "vDif", zero);
  texto(gMun, "vDevTrib", zero);
  texto(gMun, "vIBSMun", dinheiro(ibsMun_));
  texto(gIbs, "vIBS", dinheiro(ibsUf_ + ibsMun_));
  texto(gIbs, "vCredPres", zero);
  texto(gIbs, "vCredPresCondSus", zero);
  xmlNodePtr gCbs = filho(tot, "gCBS");
  texto(gCbs, "vDif", zero);
  texto(gCbs, "vDevTrib", zero);
  texto(gCbs, "vCBS", dinheiro(cbs_));
  texto(gCbs, "vCredPres", zero);
  texto(gCbs, "vCredPresCondSus", zero);
}

}  // namespace fiscalxml
