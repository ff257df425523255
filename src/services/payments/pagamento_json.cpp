/*
 * Reads provider answers without throwing on a missing or mistyped member, and checks that an
 * answer speaks of the payment it was asked about. A body goes through decodificar, its members
 * are read through campo, primeiro, centavos and objeto, and divergencia and semNome judge the id
 * and the amount on top of those. Absence is told by an empty optional or a null pointer, so
 * callers must test before use.
 */
#include "services/payments/pagamento_json.h"

#include <cmath>

namespace PagamentoJson {

std::optional<QString> texto(const PJson& v) {
  // Null counts as absent, which is what lets primeiro move on to the next name.
  if (v.is_null() || v.is_discarded()) return std::nullopt;
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  return QString::fromStdString(v.dump());
}

std::optional<QString> campo(const PJson& obj, const char* chave) {
  if (!obj.is_object()) return std::nullopt;
  const auto it = obj.find(chave);
  if (it == obj.end()) return std::nullopt;
  return texto(*it);
}

std::optional<QString> primeiro(const PJson& obj, std::initializer_list<const char*> chaves) {
  for (const char* c : chaves) {
    // An empty text still counts as present and ends the search; only null or missing members are
    // passed over.
    if (auto v = campo(obj, c)) return v;
  }
  return std::nullopt;
}

std::optional<qint64> centavos(const PJson& obj, const char* chave) {
  if (!obj.is_object()) return std::nullopt;
  const auto it = obj.find(chave);
  if (it == obj.end()) return std::nullopt;
  double v = 0;
  if (it->is_number()) {
    v = it->get<double>();
  } else if (it->is_string()) {
    bool ok = false;
    v = QString::fromStdString(it->get<std::string>()).trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
  } else {
    return std::nullopt;
  }
  // Text such as "nan" or "inf" converts without error but has no whole number to round to.
  if (!std::isfinite(v)) return std::nullopt;
  // Rounding is needed because reais are rarely exact in binary: 19.99 * 100 comes out just under
  // 1999, and cutting it would lose a centavo.
  return std::llround(v * 100.0);
}

std::optional<QString> divergencia(const PJson& r, std::initializer_list<const char*> camposId, const QStringList& ids,
                                   const char* campoValor, bool valorEmReais, qint64 valorCentavos) {
  // Blank ids are dropped first. With none left the id is not compared and only the amount is
  // judged.
  QStringList conhecidos;
  for (const QString& i : ids)
    if (!i.trimmed().isEmpty()) conhecidos << i.trimmed();
  if (!conhecidos.isEmpty())
    if (const auto nomeado = primeiro(r, camposId); nomeado && !conhecidos.contains(nomeado->trimmed()))
      return QStringLiteral("outro pagamento (") + nomeado->trimmed() + QLatin1Char(')');
  std::optional<qint64> valor;
  if (valorEmReais) {
    valor = centavos(r, campoValor);
  } else if (r.is_object()) {
    const auto it = r.find(campoValor);
    if (it != r.end() && it->is_number_integer()) {
      valor = it->get<qint64>();
    } else if (it != r.end() && (it->is_number() || it->is_string())) {
      // centavos written as text or as a number with a point: only a whole number is read
      bool ok = false;
      // Three decimals keep a fraction visible: 1050.0 becomes "1050.000" and is read as 1050,
      // while 1050.5 becomes "1050.500" and is reported as unreadable.
      const QString t = it->is_string() ? QString::fromStdString(it->get<std::string>()).trimmed()
                                        : QString::number(it->get<double>(), 'f', 3);
      const double v = t.toDouble(&ok);
      if (!ok || !std::isfinite(v) || v != std::floor(v))
        return QStringLiteral("valor ilegível (") + t + QLatin1Char(')');
      valor = static_cast<qint64>(v);
    }
  }
  if (valor && *valor != valorCentavos) return QStringLiteral("outro valor (%1 centavos)").arg(*valor);
  return std::nullopt;
}

std::optional<QString> semNome(const PJson& r, std::initializer_list<const char*> camposId, const QStringList& ids,
                               const char* campoValor) {
  // Every named member is tried and one match is enough, unlike divergencia, which looks at the
  // first present.
  bool nomeia = false;
  for (const char* c : camposId) {
    const auto nomeado = campo(r, c);
    if (!nomeado || nomeado->trimmed().isEmpty()) continue;
    for (const QString& i : ids)
      if (!i.trimmed().isEmpty() && i.trimmed() == nomeado->trimmed()) nomeia = true;
  }
  if (!nomeia) return QStringLiteral("não nomeia o pagamento");
  if (!campo(r, campoValor)) return QStringLiteral("sem o valor");
  return std::nullopt;
}

// The pointer is into obj itself, so it is valid only while obj lives and is not changed.
const PJson* objeto(const PJson& obj, const char* chave) {
  if (!obj.is_object()) return nullptr;
  const auto it = obj.find(chave);
  if (it == obj.end() || !it->is_object()) return nullptr;
  return &*it;
}

std::optional<PJson> decodificar(const QByteArray& corpo) {
  // The last argument turns exceptions off; a bad body comes back as a discarded value instead.
  PJson v = PJson::parse(corpo.constData(), corpo.constData() + corpo.size(), nullptr, false);
  if (v.is_discarded()) return std::nullopt;
  return v;
}

QByteArray codificar(const PJson& v) {
  // Bytes that are not valid UTF-8 are replaced, where the default handler would throw.
  return QByteArray::fromStdString(v.dump(-1, ' ', false, PJson::error_handler_t::replace));
}

QString codificarTexto(const PJson& v) { return QString::fromUtf8(codificar(v)); }

std::string s(const QString& t) { return t.toStdString(); }

}  // namespace PagamentoJson
