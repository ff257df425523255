#include "core/utils/sanitizador_log.h"

#include <QRegularExpression>

#include <array>

namespace {

struct Rule {
  QRegularExpression re;
  QString replacement;
};

QRegularExpression compile(const char* pattern, bool ignoreCase) {
  QRegularExpression re(QString::fromLatin1(pattern),
                        ignoreCase ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption);
  // compile now so that threads only ever read the expression
  re.optimize();
  return re;
}

// Built once per process, applied in this order. A text pair's value may open with a
// quote (senha='x', token="y"); the quote stays and the value is still masked.
const std::array<Rule, 8>& rules() {
  static const std::array<Rule, 8> all{{
      {compile(R"re(https?://[^/\s"'<>)]+)re", true), QStringLiteral("servidor")},
      {compile(R"re(\beyJ[\w-]+\.[\w-]+\.[\w-]+)re", false), QStringLiteral("***")},
      {compile(R"re((Bearer\s+)\S+)re", true), QStringLiteral("\\1***")},
      {compile(
           R"re(("(?:[\w-]*token[\w-]*|password[\w-]*|senha[\w-]*|secret[\w-]*|api_key|authorization|cpf|certificado_senha)"\s*:\s*)("(?:[^"\\]|\\.)*"|[^,}\s]+))re",
           true),
       QStringLiteral("\\1\"***\"")},
      {compile(R"re(\b((?:[\w-]*token[\w-]*|password|senha|secret|api_key)\s*[=:]\s*["']?)[^\s,;&"']+)re", true),
       QStringLiteral("\\1***")},
      {compile(R"re(\b(term|emp|fil|str|SAAS)[_.][A-Za-z0-9_\-.]{6,})re", false), QStringLiteral("\\1_***")},
      {compile(R"re(\b(?:\d{1,3}\.){3}\d{1,3}(?::\d+)?\b)re", false), QStringLiteral("***")},
      {compile(R"re(\b\d{3}\.\d{3}\.\d{3}-\d{2}\b)re", false), QStringLiteral("***.***.***-**")},
  }};
  return all;
}

}  // namespace

QString SanitizadorLog::limpar(const QString& texto) {
  if (texto.isEmpty()) return texto;
  try {
    QString out = texto;
    for (const Rule& rule : rules()) {
      if (!rule.re.isValid()) return QStringLiteral("Detalhe ocultado.");
      out.replace(rule.re, rule.replacement);
    }
    return out;
  } catch (...) {
    return QStringLiteral("Detalhe ocultado.");
  }
}
