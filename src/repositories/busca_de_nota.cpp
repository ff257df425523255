/*
 * Turns typed text into one SQL condition over the key, number and series columns. A complete
 * access key ends the work with an equality; other text gives alternatives joined by OR. Each
 * alternative adds its arguments as it is added itself, because the placeholders are positional
 * and `args` must follow their order.
 */
#include "repositories/busca_de_nota.h"

#include <QRegularExpression>
#include <QStringList>

#include <optional>

#include "core/database/interfaces/database_executor.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/identidade/chave_acesso.h"
#include "core/identidade/numero_nota.h"
#include "core/utils/document_normalizer.h"

namespace BuscaDeNota {

Condicao condicao(const DatabaseExecutor& d, const QString& texto, const Colunas& c) {
  Condicao out;
  const QString b = texto.trimmed();
  if (b.isEmpty()) return out;
  if (const std::optional<ChaveAcesso> k = ChaveAcesso::ler(b)) {
    out.sql = QStringLiteral("(%1 = ?)").arg(c.chave);
    out.args << k->texto();
    return out;
  }
  const QString esc = QLatin1String(TextoDobradoSql::kEscape);
  const QString chave = TextoDobradoSql::coluna(d, QStringLiteral("COALESCE(%1, '')").arg(c.chave));
  QStringList ou{QStringLiteral("%1 LIKE ?%2").arg(chave, esc),
                 QStringLiteral("COALESCE(%1, '') LIKE ?%2").arg(c.numero, esc)};
  out.args << TextoDobradoSql::contendo(b) << TextoDobradoSql::contendo(b);
  // a piece of the key as the DANFE groups it
  QString semGrupos = b;
  semGrupos.remove(QRegularExpression(QStringLiteral("[\\s.\\-/]")));
  // Tried only when stripping changed the text and left nothing but document characters: "3524
  // 0612" is also sought as "35240612".
  if (semGrupos != b && !semGrupos.isEmpty() &&
      DocumentNormalizer::documentCharacters(semGrupos) == semGrupos.toUpper()) {
    ou << QStringLiteral("%1 LIKE ?%2").arg(chave, esc);
    out.args << TextoDobradoSql::contendo(semGrupos);
  }
  if (const NumeroNota n = NumeroNota::ler(b); !n.numero.isEmpty()) {
    // stored as the layout writes them, or zero-filled as the key holds them
    const QString numero = QStringLiteral("%1 IN (?, ?)").arg(c.numero);
    // 9001 is sought as "9001" and "000009001"; a number longer than nine digits is not cut.
    out.args << n.numero << n.numero.rightJustified(9, QLatin1Char('0'));
    // Without a typed series or a series column, the number alone decides.
    if (n.serie.isEmpty() || c.serie.isEmpty()) {
      ou << numero;
    } else {
      ou << QStringLiteral("(%1 AND %2 IN (?, ?))").arg(numero, c.serie);
      out.args << n.serie << n.serie.rightJustified(3, QLatin1Char('0'));
    }
  }
  out.sql = QLatin1Char('(') + ou.join(QStringLiteral(" OR ")) + QLatin1Char(')');
  return out;
}

}  // namespace BuscaDeNota
