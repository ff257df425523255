// The appearance getters of the settings store and the in-memory and saved appearance.
#include "providers/configuracao_provider.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Answer for theme names not in the table, and the fallback when the custom colour can't be
// parsed.
const QColor kAzul = QColor::fromRgb(AppColors::kDefaultPrimary);

// Both the live preview and the save go through this map, so they write the same keys. A blank
// custom colour is left out rather than stored empty, so merging the map keeps the colour set
// earlier.
QVariantMap valoresDaAparencia(const ConfiguracaoProvider::Aparencia& a) {
  QVariantMap v;
  v.insert(QStringLiteral("cor_tema"), a.corTema);
  v.insert(QStringLiteral("fonte_familia"), a.fonteFamilia.trimmed());
  // This key is rounded and the next one truncated: 15.6 gives "16" here and "15px" there.
  // tamanhoFontePx() tries this key first.
  v.insert(QStringLiteral("tamanho_fonte_px"), QString::number(std::llround(a.tamanhoFontePx)));
  v.insert(QStringLiteral("tamanho_fonte_base"),
           QString::number(static_cast<long long>(std::trunc(a.tamanhoFontePx))) + QStringLiteral("px"));
  if (!a.corPersonalizadaHex.trimmed().isEmpty())
    v.insert(QStringLiteral("cor_personalizada_hex"), a.corPersonalizadaHex);
  v.insert(QStringLiteral("cantos_arredondados"), a.cantosArredondados);
  v.insert(QStringLiteral("estilo_campos"), a.estiloCampos);
  v.insert(QStringLiteral("densidade_layout"), a.densidadeLayout);
  v.insert(QStringLiteral("exibir_icones_botoes"),
           a.exibirIconesComTexto ? QStringLiteral("true") : QStringLiteral("false"));
  return v;
}

}  // namespace

// Accepts RRGGBB or AARRGGBB, with or without '#'. "#2563EB" becomes an opaque colour because the
// alpha byte is forced to FF, while "802563EB" keeps its alpha of 0x80. An empty text, another
// length or a non-hex character gives the fallback, so callers need no check of their own.
QColor ConfiguracaoProvider::parseHexColor(const QString& hex, const QColor& fallback) {
  QString t = hex;
  t.remove(QLatin1Char('#'));
  t = t.trimmed();
  if (t.size() != 6 && t.size() != 8) return fallback;
  bool ok = false;
  const uint value = t.toUInt(&ok, 16);
  if (!ok) return fallback;
  // toUInt accepts a sign or "0x"; only plain hex digits count
  for (const QChar c : t) {
    if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))) return fallback;
  }
  return t.size() == 6 ? QColor::fromRgb(0xFF000000u | value) : QColor::fromRgba(value);
}

// The match is exact, including case and accents, so renaming a theme on a screen needs its new
// name added to a row here. The custom colour is used only for the two "Personalizad…" names.
QColor ConfiguracaoProvider::corDoTema(const QString& tema, const QColor& personalizada) {
  struct Linha {
    // Names that share one colour; adding an alias means adding to this list, not a new row.
    std::vector<const char*> nomes;
    QRgb cor;
  };
  static const Linha tabela[] = {
      {{"Azul", "Azul Clássico"}, 0xFF2563EB},
      {{"Verde", "Verde Negócio"}, 0xFF16A34A},
      {{"Azul Escuro", "Azul Marinho ERP"}, 0xFF0F2942},
      {{"Roxo", "Roxo Premium", "Turquesa", "Ciano", "Índigo", "Lavanda", "Rosa", "Teal", "Verde Petróleo"},
       0xFF2563EB},
      {{"Laranja"}, 0xFFF97316},
      {{"Laranja Energia"}, 0xFFEA580C},
      {{"Vermelho"}, 0xFFEF4444},
      {{"Vermelho Forte"}, 0xFFDC2626},
      {{"Preto Moderno"}, 0xFF1E293B},
      {{"Verde Musgo"}, 0xFF476E57},
      {{"Verde Floresta"}, 0xFF2E5A44},
      {{"Verde Menta"}, 0xFF16A34A},
      {{"Vinho", "Vinho Bordô"}, 0xFF831843},
      {{"Âmbar"}, 0xFFF59E0B},
      {{"Lima"}, 0xFF84CC16},
      {{"Slate", "Cinza Grafite"}, 0xFF64748B},
      {{"Cinza Neutro", "Zinco", "Neutro"}, 0xFF78716C},
      {{"Verde Oliva"}, 0xFF556B2F},
      {{"Bronze Café"}, 0xFF78350F},
  };
  for (const Linha& l : tabela) {
    for (const char* nome : l.nomes) {
      // The names are UTF-8 bytes, so they must be decoded before comparing or accented ones such
      // as "Âmbar" would not match.
      if (tema == QString::fromUtf8(nome)) return QColor::fromRgba(l.cor);
    }
  }
  if (tema == QStringLiteral("Personalizada") || tema == QStringLiteral("Personalizado")) return personalizada;
  return kAzul;
}

QColor ConfiguracaoProvider::corPrimaria() const {
  return corDoTema(corTema(), parseHexColor(corPersonalizadaHex(), kAzul));
}

QColor ConfiguracaoProvider::corSecundaria() const {
  return parseHexColor(corSecundariaHex(), QColor(0x64, 0x74, 0x8B));
}
QColor ConfiguracaoProvider::corErro() const { return parseHexColor(corErroHex(), QColor(0xEF, 0x44, 0x44)); }
QColor ConfiguracaoProvider::corCard() const { return parseHexColor(corCardHex(), QColor(Qt::white)); }
QColor ConfiguracaoProvider::corFundo() const { return parseHexColor(corFundoHex(), QColor(0xF8, 0xFA, 0xFC)); }
QColor ConfiguracaoProvider::corSucesso() const { return parseHexColor(corSucessoHex(), QColor(0x16, 0xA3, 0x4A)); }

// The success colour at 12% opacity, so what lies behind it shows through.
QColor ConfiguracaoProvider::corSucessoSuave() const {
  QColor c = corSucesso();
  c.setAlphaF(0.12f);
  return c;
}

// The custom colour needs both the switch on and a non-empty text. If that text can't be parsed,
// the result is still the primary colour.
QColor ConfiguracaoProvider::corTotalVenda() const {
  const QString hex = text("cor_total_venda_hex");
  if (usarCorPersonalizadaTotalVenda() && !hex.isEmpty()) return parseHexColor(hex, corPrimaria());
  return corPrimaria();
}

QColor ConfiguracaoProvider::onTotalVendaColor() const {
  return AppPalette::luminance(corTotalVenda()) > 0.55 ? QColor::fromRgb(AppColors::kText) : QColor(Qt::white);
}

// Built anew from the primary colour on each call, so the four getters below follow a theme change
// with no cache to refresh.
AppPalette ConfiguracaoProvider::palette() const { return AppPalette::fromPrimary(corPrimaria()); }
QColor ConfiguracaoProvider::onPrimaryColor() const { return palette().onPrimary; }
QColor ConfiguracaoProvider::corPrimariaEscura() const { return palette().primaryDark; }
QColor ConfiguracaoProvider::corFundoAtivo() const { return palette().primaryLight; }
QColor ConfiguracaoProvider::corBordaAtiva() const { return palette().primaryBorder; }

// Tries the pixel key, then the first run of digits in the base key, then size words in it, and
// ends at 16. With no usable pixel value, "18px" gives 18 and "Grande" also gives 18, while "8px"
// is out of range, has no size word and gives 16.
int ConfiguracaoProvider::tamanhoFontePx() const {
  bool ok = false;
  const double px = text("tamanho_fonte_px").trimmed().toDouble(&ok);
  // The range is checked before the cut to a whole number: 14.9 gives 14, but 24.5 is refused and
  // the base key is tried.
  if (ok && px >= 12 && px <= 24) return static_cast<int>(px);
  const QString base = text("tamanho_fonte_base");
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\d+")).match(base);
  if (m.hasMatch()) {
    const int n = m.captured().toInt(&ok);
    if (ok && n >= 12 && n <= 24) return n;
  }
  const QString lower = base.toLower();
  // Only the stem is compared, so "Pequeno" and "Pequena" both match.
  if (lower.contains(QStringLiteral("pequen"))) return 14;
  if (lower.contains(QStringLiteral("grand"))) return 18;
  return 16;
}

// 16 px is scale 1. The limits equal the ends of the range tamanhoFontePx() can return, 12/16 =
// 0.75 and 24/16 = 1.5, so widening that range means changing them too.
double ConfiguracaoProvider::fatorEscalaFonte() const { return std::clamp(tamanhoFontePx() / 16.0, 0.75, 1.5); }

// Labels are compared exactly. Any label not listed, "Grande" among them, gets 1.2.
double ConfiguracaoProvider::escalaFontePDV() const {
  const QString t = tamanhoFontePDV();
  if (t == QStringLiteral("Pequeno")) return 0.9;
  if (t == QStringLiteral("Normal")) return 1.0;
  if (t == QStringLiteral("Médio")) return 1.1;
  if (t == QStringLiteral("Extra Grande")) return 1.35;
  if (t == QStringLiteral("Gigante")) return 1.5;
  return 1.2;
}

int ConfiguracaoProvider::pesoFonteDestaque() const {
  const QString p = pesoFontePDV();
  if (p == QStringLiteral("Normal")) return 600;
  if (p == QStringLiteral("Seminegrito")) return 700;
  return 900;
}

// Looks for words inside the lower-cased label and the first match wins, so the order of the tests
// is part of the rule. "Suave (4px)" gives 4, and a label with none of these words gives 8.
int ConfiguracaoProvider::borderValue() const {
  const QString c = cantosArredondados().toLower();
  auto has = [&c](std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&c](const char* w) { return c.contains(QString::fromUtf8(w)); });
  };
  if (has({"reto", "0px"})) return 0;
  if (has({"suave", "4px", "pequeno"})) return 4;
  if (has({"grande", "12px"})) return 12;
  if (has({"redondo", "16px"})) return 16;
  return 8;
}

// Changes only the settings held in memory; nothing here writes them to storage.
void ConfiguracaoProvider::atualizarAparenciaEmTempoReal(const QString& corPersonalizadaHex, const QString& corTema,
                                                         const QString& fonteFamilia, const QString& pesoFontePdv,
                                                         const QString& tamanhoFontePdv) {
  map_.insert(QStringLiteral("cor_personalizada_hex"), corPersonalizadaHex);
  map_.insert(QStringLiteral("cor_tema"), corTema);
  map_.insert(QStringLiteral("fonte_familia"), fonteFamilia);
  map_.insert(QStringLiteral("peso_fonte_pdv"), pesoFontePdv);
  map_.insert(QStringLiteral("tamanho_fonte_pdv"), tamanhoFontePdv);
  // Must follow the inserts, since corPrimaria() is worked out from the theme just set, and
  // precede changed(), so listeners repaint with the new colour.
  AppColors::updatePrimaryColor(corPrimaria());
  emit changed();
}

// Merges into the map in memory: keys that valoresDaAparencia() does not produce, such as the PDV
// font ones, keep their values.
void ConfiguracaoProvider::aplicarAparenciaCompleta(const Aparencia& aparencia) {
  const QVariantMap v = valoresDaAparencia(aparencia);
  for (auto it = v.constBegin(); it != v.constEnd(); ++it) map_.insert(it.key(), it.value());
  AppColors::updatePrimaryColor(corPrimaria());
  emit changed();
}

void ConfiguracaoProvider::salvarAparenciaCompleta(const Aparencia& aparencia) {
  salvarTodas(valoresDaAparencia(aparencia));
}
