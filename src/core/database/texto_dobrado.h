#pragma once

#include <QString>

// Text in lower case without accents, as the searches compare it: one table for the typed text
// and for what each engine folds of a stored one (texto_dobrado_sql.h).
namespace TextoDobrado {

struct Troca {
  const char16_t* de;
  char para;
};

inline constexpr Troca kTrocas[] = {{u"áàâãäÁÀÂÃÄ", 'a'}, {u"éèêëÉÈÊË", 'e'}, {u"íìîïÍÌÎÏ", 'i'}, {u"óòôõöÓÒÔÕÖ", 'o'},
                                    {u"úùûüÚÙÛÜ", 'u'},   {u"çÇ", 'c'},       {u"ñÑ", 'n'}};

inline QString dobrar(const QString& texto) {
  QString s = texto.toLower();
  for (QChar& c : s)
    for (const Troca& t : kTrocas)
      if (QStringView(t.de).contains(c)) {
        c = QLatin1Char(t.para);
        break;
      }
  return s;
}

}  // namespace TextoDobrado
