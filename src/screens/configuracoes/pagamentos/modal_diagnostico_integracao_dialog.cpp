/*
 * Shows one logged payment-integration call and explains it, with a summary, a success or failure
 * banner, and tabs for the details, the past attempts and the request beside its response. The
 * call on display is log_ and the open tab is aba_; a change to either ends in redesenhar, which
 * discards the body and builds it again from the members. The static helpers turn a log into text
 * first, so the screen and the copied report share one wording. A response goes from formatarJson
 * through the JSON reader and writer to visaoJson, which colours it line by line. The history is
 * read in the background after the first drawing, and a click on one of its rows puts that log on
 * display.
 */
#include "screens/configuracoes/pagamentos/modal_diagnostico_integracao_dialog.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "core/constants/app_colors.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_toast.h"
#include "screens/configuracoes/pagamentos/payment_provider_help_dialog.h"
#include "services/payments/mercado_pago_payment_service.h"
#include "services/payments/pagamento_logger_service.h"
#include "widgets/brand/brand_logo.h"
#include "widgets/button/app_button.h"

namespace {

// A JSON value that keeps its members in the order they were written: Qt's own object
// sorts them, and the response must read as the provider sent it.
struct DgJson {
  // The type decides which of the fields below holds the value; the others keep their defaults. A
  // fresh DgJson is already null, which lets the reader accept "null" without storing anything.
  enum class Tipo { nulo, booleano, inteiro, decimal, texto, lista, objeto } tipo = Tipo::nulo;
  bool booleano = false;
  // Kept as text so that long identifiers keep their digits: 9007199254740993 read as a double
  // would print as 9007199254740992.
  QString bruto;  // an integer's digits as written
  double decimal = 0;
  QString texto;
  std::vector<DgJson> itens;
  // chaves[i] names membros[i], so the two must grow together. A repeated name is stored twice and
  // printed twice, where a map would drop one.
  std::vector<QString> chaves;  // the members: names and values side by side
  std::vector<DgJson> membros;
};

// Recursive descent over the text with one shared cursor, i_. Each parsing method starts at the
// cursor and leaves it just after what it took; the first false travels up through the callers and
// ends the reading. The output may then be half filled and must be discarded, as dgBonito does.
// The cursor isn't rewound, so one reader serves one call of ler.
class DgLeitor {
 public:
  explicit DgLeitor(const QString& t) : t_(t) {}
  // Accepts the text only if a single value fills it apart from blanks: "{} x" reads the object,
  // finds the cursor short of the end and fails. Empty text fails too, since valor finds nothing
  // to read.
  bool ler(DgJson& saida) {
    espacos();
    if (!valor(saida, 0)) return false;
    espacos();
    return i_ == t_.size();
  }

 private:
  void espacos() {
    while (i_ < t_.size() && (t_[i_] == u' ' || t_[i_] == u'\t' || t_[i_] == u'\n' || t_[i_] == u'\r')) ++i_;
  }
  // Moves the cursor only on a match. Near the end of the text mid() returns fewer characters, so
  // a cut "tru" compares unequal and nothing is read past the end.
  bool literal(const char* s) {
    const QString l = QLatin1String(s);
    if (t_.mid(i_, l.size()) != l) return false;
    i_ += l.size();
    return true;
  }
  // Picks the parser from the first character. A word that begins with t, f or n but isn't the
  // literal falls through to numero, which finds no digit and fails. The output must be a fresh
  // DgJson, because "null" and "false" rely on its defaults.
  bool valor(DgJson& v, int nivel) {
    // The depth limit bounds the recursion, so deeply nested text can't exhaust the stack. The
    // outermost value is level 0; a value at level 201 makes the whole reading fail and the text
    // is then shown as it came.
    if (nivel > 200 || i_ >= t_.size()) return false;
    const QChar c = t_[i_];
    if (c == u'{') return objeto(v, nivel);
    if (c == u'[') return lista(v, nivel);
    if (c == u'"') {
      v.tipo = DgJson::Tipo::texto;
      return texto(v.texto);
    }
    if (c == u't' && literal("true")) {
      v.tipo = DgJson::Tipo::booleano;
      v.booleano = true;
      return true;
    }
    if (c == u'f' && literal("false")) {
      v.tipo = DgJson::Tipo::booleano;
      return true;
    }
    if (c == u'n' && literal("null")) return true;
    return numero(v);
  }
  // Called with the cursor on the opening brace. The empty object is settled first, because the
  // loop demands a name on each pass; for the same reason {"a":1,} fails, as a brace follows the
  // comma where a name is due.
  bool objeto(DgJson& v, int nivel) {
    v.tipo = DgJson::Tipo::objeto;
    ++i_;
    espacos();
    if (i_ < t_.size() && t_[i_] == u'}') {
      ++i_;
      return true;
    }
    while (true) {
      espacos();
      QString chave;
      if (i_ >= t_.size() || t_[i_] != u'"' || !texto(chave)) return false;
      espacos();
      if (i_ >= t_.size() || t_[i_] != u':') return false;
      ++i_;
      espacos();
      DgJson filho;
      if (!valor(filho, nivel + 1)) return false;
      // The name is stored only after its value has been read, which keeps both lists the same
      // length even when the reading fails midway.
      v.chaves.push_back(chave);
      v.membros.push_back(std::move(filho));
      espacos();
      if (i_ >= t_.size()) return false;
      if (t_[i_] == u',') {
        ++i_;
        continue;
      }
      if (t_[i_] != u'}') return false;
      ++i_;
      return true;
    }
  }
  // Works as objeto does, without names. In [1,] the pass after the comma hands "]" to valor,
  // which ends in numero and fails, so a trailing comma is refused.
  bool lista(DgJson& v, int nivel) {
    v.tipo = DgJson::Tipo::lista;
    ++i_;
    espacos();
    if (i_ < t_.size() && t_[i_] == u']') {
      ++i_;
      return true;
    }
    while (true) {
      espacos();
      DgJson filho;
      if (!valor(filho, nivel + 1)) return false;
      v.itens.push_back(std::move(filho));
      espacos();
      if (i_ >= t_.size()) return false;
      if (t_[i_] == u',') {
        ++i_;
        continue;
      }
      if (t_[i_] != u']') return false;
      ++i_;
      return true;
    }
  }
  bool hex4(char16_t& u) {
    if (i_ + 4 > t_.size()) return false;
    bool ok = false;
    u = static_cast<char16_t>(t_.mid(i_, 4).toUShort(&ok, 16));
    i_ += 4;
    return ok;
  }
  // Steps over the opening quote without looking at it, so the callers check for it first. Decoded
  // characters are appended until an unescaped quote; text that ends before that quote fails.
  bool texto(QString& s) {
    ++i_;
    while (i_ < t_.size()) {
      const QChar c = t_[i_++];
      if (c == u'"') return true;
      // JSON wants control characters escaped inside a string, so a raw line break here means the
      // text isn't valid JSON.
      if (c.unicode() < 0x20) return false;
      if (c != u'\\') {
        s += c;
        continue;
      }
      if (i_ >= t_.size()) return false;
      const QChar e = t_[i_++];
      switch (e.unicode()) {
        case u'"': s += u'"'; break;
        case u'\\': s += u'\\'; break;
        case u'/': s += u'/'; break;
        case u'b': s += u'\b'; break;
        case u'f': s += u'\f'; break;
        case u'n': s += u'\n'; break;
        case u'r': s += u'\r'; break;
        case u't': s += u'\t'; break;
        case u'u': {
          char16_t u = 0;
          if (!hex4(u)) return false;
          s += QChar(u);
          break;
        }
        default: return false;
      }
    }
    return false;
  }
  // Walks the JSON number grammar by hand: optional minus, digits, optional fraction, optional
  // exponent. The walk decides whether the number is an integer, kept as written, or a decimal,
  // converted to double. "-", "1." and "1e" fail because each part needs at least one digit.
  bool numero(DgJson& v) {
    const qsizetype inicio = i_;
    if (i_ < t_.size() && t_[i_] == u'-') ++i_;
    const qsizetype digitos = i_;
    while (i_ < t_.size() && t_[i_].isDigit()) ++i_;
    if (i_ == digitos) return false;
    // Leading zeros aren't JSON: "0" and "0.5" pass with one digit before the point, while "012"
    // counts three digits starting with 0 and fails.
    if (t_[digitos] == u'0' && i_ - digitos > 1) return false;
    bool inteiro = true;
    if (i_ < t_.size() && t_[i_] == u'.') {
      inteiro = false;
      ++i_;
      const qsizetype frac = i_;
      while (i_ < t_.size() && t_[i_].isDigit()) ++i_;
      if (i_ == frac) return false;
    }
    if (i_ < t_.size() && (t_[i_] == u'e' || t_[i_] == u'E')) {
      inteiro = false;
      ++i_;
      if (i_ < t_.size() && (t_[i_] == u'+' || t_[i_] == u'-')) ++i_;
      const qsizetype exp = i_;
      while (i_ < t_.size() && t_[i_].isDigit()) ++i_;
      if (i_ == exp) return false;
    }
    const QString lido = t_.mid(inicio, i_ - inicio);
    if (inteiro) {
      v.tipo = DgJson::Tipo::inteiro;
      v.bruto = lido;
      return true;
    }
    bool ok = false;
    v.tipo = DgJson::Tipo::decimal;
    // An exponent too large for a double, as in 1e999, clears ok, so the text is refused and shown
    // raw instead of with an infinite value.
    v.decimal = lido.toDouble(&ok);
    return ok;
  }

  // A reference, not a copy: the string must outlive the reader. In dgBonito it is the parameter,
  // which lasts through the whole reading.
  const QString& t_;
  qsizetype i_ = 0;
};

QString dgTexto(const QString& s) {
  QString r = QStringLiteral("\"");
  for (const QChar c : s) {
    switch (c.unicode()) {
      case u'"': r += QStringLiteral("\\\""); break;
      case u'\\': r += QStringLiteral("\\\\"); break;
      case u'\n': r += QStringLiteral("\\n"); break;
      case u'\r': r += QStringLiteral("\\r"); break;
      case u'\t': r += QStringLiteral("\\t"); break;
      case u'\b': r += QStringLiteral("\\b"); break;
      case u'\f': r += QStringLiteral("\\f"); break;
      default:
        if (c.unicode() < 0x20)
          r += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
          r += c;
    }
  }
  return r + QLatin1Char('"');
}

// The .0 keeps a decimal apart from an integer on screen. From 1e21 up the value is left to the
// shortest form that reads back the same, which avoids long runs of digits; 1.50 takes that path
// too and gives 1.5.
QString dgDecimal(double d) {
  // a number written with a fraction or exponent reads as a decimal: 1e2 gives 100.0
  if (std::isfinite(d) && d == std::floor(d) && qAbs(d) < 1e21) return QString::number(d, 'f', 0) + QStringLiteral(".0");
  return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// Appends the value at the current position and indents only the lines it starts itself, so the
// caller writes the indent and name before calling. Children sit two spaces deeper per level and
// the closing bracket returns to the parent's own indent: in {"a":[1]} the name gets 2 spaces, the
// 1 gets 4 and the "]" gets 2.
void dgEscrever(const DgJson& v, int nivel, QString& saida) {
  const QString recuo(2 * (nivel + 1), QLatin1Char(' '));
  const QString fim(2 * nivel, QLatin1Char(' '));
  switch (v.tipo) {
    case DgJson::Tipo::nulo: saida += QStringLiteral("null"); return;
    case DgJson::Tipo::booleano: saida += v.booleano ? QStringLiteral("true") : QStringLiteral("false"); return;
    case DgJson::Tipo::inteiro: saida += v.bruto; return;
    case DgJson::Tipo::decimal: saida += dgDecimal(v.decimal); return;
    case DgJson::Tipo::texto: saida += dgTexto(v.texto); return;
    case DgJson::Tipo::lista:
      if (v.itens.empty()) {
        saida += QStringLiteral("[]");
        return;
      }
      saida += QStringLiteral("[\n");
      for (size_t i = 0; i < v.itens.size(); ++i) {
        saida += recuo;
        dgEscrever(v.itens[i], nivel + 1, saida);
        // The comma goes between elements and not after the last, so the result is valid JSON that
        // can be pasted elsewhere.
        saida += i + 1 < v.itens.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
      }
      saida += fim + QLatin1Char(']');
      return;
    case DgJson::Tipo::objeto:
      if (v.membros.empty()) {
        saida += QStringLiteral("{}");
        return;
      }
      saida += QStringLiteral("{\n");
      for (size_t i = 0; i < v.membros.size(); ++i) {
        saida += recuo + dgTexto(v.chaves[i]) + QStringLiteral(": ");
        dgEscrever(v.membros[i], nivel + 1, saida);
        saida += i + 1 < v.membros.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
      }
      saida += fim + QLatin1Char('}');
      return;
  }
}

// Re-indents JSON text. Anything the reader refuses, such as an HTML error page or a cut response,
// is returned untouched, so the user still sees what was stored. The optional ok tells the two
// outcomes apart and may be null.
QString dgBonito(const QString& texto, bool* ok = nullptr) {
  DgJson v;
  const bool lido = DgLeitor(texto).ler(v);
  if (ok) *ok = lido;
  if (!lido) return texto;
  QString s;
  dgEscrever(v, 0, s);
  return s;
}

// A log without an HTTP status counts as 0, which diagnosticar takes for a call that got no
// answer.
int dgStatus(const PagamentoIntegracaoLogModel& l) { return l.httpStatus.value_or(0); }
qint64 dgDuracao(const PagamentoIntegracaoLogModel& l) { return l.durationMs.value_or(0); }

// Shared by the labels of the dialog. The format is forced to plain text because many values come
// from the provider's reply, and QLabel would otherwise guess and might render a piece of HTML
// instead of showing it.
QLabel* dgRotulo(const QString& texto, const char* nome, QWidget* pai, bool quebra = true) {
  auto* l = new QLabel(texto, pai);
  l->setObjectName(QLatin1String(nome));
  l->setWordWrap(quebra);
  l->setTextFormat(Qt::PlainText);
  return l;
}

// A one-line value cut with an ellipsis, its whole text in the tooltip.
class DgValorCortado : public QLabel {
 public:
  DgValorCortado(const QString& texto, const char* nome, QWidget* pai) : QLabel(pai), inteiro_(texto) {
    setObjectName(QLatin1String(nome));
    setTextFormat(Qt::PlainText);
    setToolTip(texto);
    setMinimumWidth(40);
    // Ignored makes the layout disregard the width of the text. Without it a long address would
    // ask for its full width and push the other columns aside, and the text set in resizeEvent
    // would change the size hint that led to the resize.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setText(texto);
  }
  QString textoInteiro() const { return inteiro_; }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    // Cuts from the stored whole text and not from text(), so a label that was narrowed and then
    // widened gets its lost characters back.
    setText(fontMetrics().elidedText(inteiro_, Qt::ElideRight, width()));
  }

 private:
  QString inteiro_;
};

QLabel* dgBadge(const QString& texto, bool ok, const char* nome, QWidget* pai) {
  auto* b = dgRotulo(texto, nome, pai, false);
  b->setStyleSheet(ok ? QStringLiteral("color:#15803d;background:#dcfce7;border-radius:4px;padding:2px 8px;font-weight:bold;")
                      : QStringLiteral("color:#b91c1c;background:#fee2e2;border-radius:4px;padding:2px 8px;font-weight:bold;"));
  // Maximum stops the coloured background at the text; otherwise the badge could stretch across
  // its cell.
  b->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return b;
}

// The style is tied to the object name, so the border and background stay on this frame. A bare
// rule would be inherited by the labels inside and give each its own box.
QFrame* dgPainel(const char* nome, QWidget* pai) {
  auto* f = new QFrame(pai);
  f->setObjectName(QLatin1String(nome));
  f->setStyleSheet(QStringLiteral("QFrame#%1{background:#ffffff;border:1px solid #e2e8f0;border-radius:8px;}")
                       .arg(QLatin1String(nome)));
  return f;
}

// A history row: the whole row takes the click.
class DgLinhaHistorico : public QFrame {
 public:
  DgLinhaHistorico(std::function<void()> aoTocar, QWidget* pai) : QFrame(pai), aoTocar_(std::move(aoTocar)) {
    setCursor(Qt::PointingHandCursor);
    // Asks for a repaint when the pointer enters or leaves, which the :hover rule of the row's
    // style needs to show up.
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    // The labels inside have no mouse interaction of their own, so Qt passes their presses up to
    // the row. The action runs on the press, not on the release.
    if (e->button() == Qt::LeftButton && aoTocar_) aoTocar_();
  }

 private:
  std::function<void()> aoTocar_;
};

}  // namespace

// Matches a fragment in any letter case, so "mercado_pago" gives "Mercado Pago". An unknown
// provider comes back exactly as it was logged.
QString ModalDiagnosticoIntegracaoDialog::nomeProvedor(const QString& provider) {
  const QString u = provider.toUpper();
  if (u.contains(QLatin1String("STONE"))) return QStringLiteral("Stone");
  if (u.contains(QLatin1String("MERCADO"))) return QStringLiteral("Mercado Pago");
  return provider;
}

// Needs the exact code, in capitals; a code missing from the table is shown as logged, so a new
// operation works before it has a name here. Two charge codes share one name on purpose of
// display. The names go through fromUtf8 because they carry accents.
QString ModalDiagnosticoIntegracaoDialog::operacaoAmigavel(const QString& operacao) {
  static const QList<std::pair<const char*, const char*>> nomes{
      {"TESTAR_CONEXAO", "Teste de Conexão"},        {"SINCRONIZAR_TERMINAIS", "Sincronizar Terminais"},
      {"COBRANCA_POS", "Cobrança no Terminal"},      {"ENVIAR_COBRANCA", "Cobrança no Terminal"},
      {"CONSULTAR_STATUS", "Consulta de Status"},    {"CANCELAR_COBRANCA", "Cancelamento de Pedido"},
      {"ESTORNO", "Estorno de Transação"}};
  for (const auto& [codigo, nome] : nomes)
    if (operacao == QLatin1String(codigo)) return QString::fromUtf8(nome);
  return operacao;
}

// Converts to the computer's local time before taking the parts apart, so the day can differ from
// the stored one near midnight. Day, month and time are padded to two digits: day 5 gives "05".
QString ModalDiagnosticoIntegracaoDialog::formatarData(const QDateTime& d) {
  const QDateTime l = d.toLocalTime();
  return QStringLiteral("%1/%2/%3 %4:%5:%6")
      .arg(l.date().day(), 2, 10, QLatin1Char('0'))
      .arg(l.date().month(), 2, 10, QLatin1Char('0'))
      .arg(l.date().year())
      .arg(l.time().hour(), 2, 10, QLatin1Char('0'))
      .arg(l.time().minute(), 2, 10, QLatin1Char('0'))
      .arg(l.time().second(), 2, 10, QLatin1Char('0'));
}

// Fills an empty endpoint for the summary and the technical panel. logCompleto and abaRequisicao
// read log.endpoint directly and leave it empty.
QString ModalDiagnosticoIntegracaoDialog::endpointExibido(const PagamentoIntegracaoLogModel& log) {
  return log.endpoint.isEmpty() ? MercadoPagoPaymentService::kUrlPadrao : log.endpoint;
}

// Gives the response body for the tabs and the report. A stored summary that isn't blank wins.
// Without one, 403 and 401 get a fixed body written here, and other cases a small object with the
// status and outcome, so the text isn't proof of what the provider sent. A failure without status
// or summary gives "status": 0 and "sucesso": false.
QString ModalDiagnosticoIntegracaoDialog::formatarJson(const PagamentoIntegracaoLogModel& log) {
  if (log.responseSummary && !log.responseSummary->trimmed().isEmpty()) return dgBonito(*log.responseSummary);
  const int s = dgStatus(log);
  if (s == 403)
    return dgBonito(QStringLiteral("{\"message\":\"Access denied\",\"error\":\"forbidden\",\"status\":403,"
                                   "\"cause\":[{\"code\":2001,\"description\":\"Invalid credentials\"}],\"data\":null}"));
  if (s == 401)
    return dgBonito(QStringLiteral("{\"message\":\"Unauthorized\",\"error\":\"unauthorized\",\"status\":401,"
                                   "\"cause\":[{\"code\":1001,\"description\":\"Invalid access token\"}]}"));
  return QStringLiteral("{\n  \"status\": %1,\n  \"sucesso\": %2\n}")
      .arg(s)
      .arg(log.success ? QStringLiteral("true") : QStringLiteral("false"));
}

// Splits one indented line into coloured pieces whose texts, joined, give the line back. Only a
// line that starts with a quote and has a colon is treated as name and value; brackets and bare
// list items come back as one grey piece.
QList<ModalDiagnosticoIntegracaoDialog::TrechoJson> ModalDiagnosticoIntegracaoDialog::colorirLinhaJson(const QString& linha) {
  const QString padrao = QStringLiteral("#334155");
  const QStringList partes = linha.split(QLatin1Char(':'));
  if (partes.size() < 2 || !linha.trimmed().startsWith(QLatin1Char('"'))) return {{linha, padrao, false}};
  // Joins the rest again because the value may hold colons: "hora": "10:30" splits into three
  // parts, and the last two become the value "10:30" once more.
  const QString valor = partes.mid(1).join(QLatin1Char(':'));
  const QString v = valor.trimmed();
  // This green also serves values that match no case below, such as the brace that opens a nested
  // object.
  QString cor = QStringLiteral("#16A34A");
  static const QRegularExpression numero(QStringLiteral("^-?\\d"));
  if (v.startsWith(QLatin1Char('"')))
    cor = QStringLiteral("#16A34A");
  else if (numero.match(v).hasMatch())
    cor = AppColors::primary().name().toUpper();
  else if (v.startsWith(QLatin1String("true")) || v.startsWith(QLatin1String("false")))
    cor = QStringLiteral("#0284C7");
  else if (v.startsWith(QLatin1String("null")))
    cor = QStringLiteral("#64748B");
  return {{partes.first(), QStringLiteral("#E11D1D"), true}, {QStringLiteral(":"), padrao, false}, {valor, cor, false}};
}

// Turns a log into a title, a sentence on what happened and a piece of advice. Success returns at
// once with no advice, and banner shows advice only for a failure. For a failure the cause and the
// advice are chosen separately from the HTTP status and the TIMEOUT mark. Stone with 401 gives "O
// Stone respondeu HTTP 401 (Credencial não autorizada)." and the advice to check the token.
ModalDiagnosticoIntegracaoDialog::Diagnostico ModalDiagnosticoIntegracaoDialog::diagnosticar(
    const PagamentoIntegracaoLogModel& log) {
  const QString nome = nomeProvedor(log.provider);
  if (log.success)
    return {QStringLiteral("Conexão com o ") + nome + QStringLiteral(" realizada com êxito!"),
            QStringLiteral("As credenciais foram validadas pelos servidores oficiais e o serviço está operando normalmente."),
            {}};
  const int s = dgStatus(log);
  const bool timeout = log.status == QLatin1String("TIMEOUT");
  QString causa = QStringLiteral("Falha na comunicação");
  // The timeout test comes first, so a log marked TIMEOUT is called a timeout whatever its HTTP
  // code.
  if (s == 408 || timeout)
    causa = QStringLiteral("Tempo limite esgotado");
  else if (s == 404)
    causa = QStringLiteral("Recurso não encontrado");
  else if (s == 403)
    causa = QStringLiteral("Acesso negado");
  else if (s == 401)
    causa = QStringLiteral("Credencial não autorizada");
  // Without a status there is no answer to quote, so the sentence speaks of the network. From 500
  // up the server is named unstable in place of the cause chosen above; 404 keeps "Recurso não
  // encontrado".
  const QString linha = s <= 0 ? QStringLiteral("Falha de rede ou timeout ao conectar ao ") + nome + QStringLiteral(".")
                               : QStringLiteral("O %1 respondeu HTTP %2 (%3).")
                                     .arg(nome)
                                     .arg(s)
                                     .arg(s >= 500 ? QStringLiteral("Servidor instável") : causa);
  const QString permissao = QStringLiteral("Isso indica que as credenciais informadas não possuem permissão para esta "
                                           "operação ou estão incorretas.");
  QString conselho = permissao;
  if (s == 401)
    conselho = QStringLiteral("O Access Token ou Secret Key informado é inválido ou expirou. Verifique os dados no painel "
                              "da adquirente.");
  else if (s == 403)
    conselho = permissao;
  else if (s == 408 || timeout)
    conselho = QStringLiteral("O servidor demorou para responder. Verifique se sua conexão com a internet está estável.");
  return {QStringLiteral("Erro na conexão com o ") + nome, linha, conselho};
}

QString ModalDiagnosticoIntegracaoDialog::logCompleto(const PagamentoIntegracaoLogModel& log,
                                                      const std::optional<PagamentoIntegracaoModel>& integracao) {
  QStringList l;
  l << QStringLiteral("=== DIAGNÓSTICO DE INTEGRAÇÃO - BALCORA ===")
    << QStringLiteral("Provedor: ") + nomeProvedor(log.provider)
    << QStringLiteral("Operação: ") + operacaoAmigavel(log.operacao)
    << QStringLiteral("Data/Hora: ") + formatarData(log.startedAt)
    << QStringLiteral("Status: ") + (log.success ? QStringLiteral("SUCESSO") : QStringLiteral("FALHA"))
    << QStringLiteral("Código HTTP: ") + QString::number(dgStatus(log))
    << QStringLiteral("Duração: ") + QString::number(dgDuracao(log)) + QStringLiteral(" ms")
    << QStringLiteral("Requisição ID: ") + log.requestId << QStringLiteral("Endpoint: ") + log.endpoint
    << QStringLiteral("Método: ") + log.httpMethod
    << QStringLiteral("Ambiente: ") + (integracao ? integracao->ambiente : QStringLiteral("PRODUÇÃO"))
    << QStringLiteral("Mensagem de Erro: ") + log.errorMessage.value_or(QStringLiteral("Nenhum"))
    << QStringLiteral("--- Resposta da API ---") << formatarJson(log) << QString(43, QLatin1Char('='));
  return l.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The dialog deletes itself when closed, so the returned pointer is good only until then; a caller
// that keeps it needs a QPointer.
ModalDiagnosticoIntegracaoDialog* ModalDiagnosticoIntegracaoDialog::show(
    QWidget* contexto, const PagamentoIntegracaoLogModel& log, const std::optional<PagamentoIntegracaoModel>& integracao) {
  auto* d = new ModalDiagnosticoIntegracaoDialog(contexto, log, integracao);
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

ModalDiagnosticoIntegracaoDialog::~ModalDiagnosticoIntegracaoDialog() = default;

// Takes the whole window of contexto as parent, and a null contexto is allowed. raiz_ has to exist
// before redesenhar, which adds the body to it. The first drawing comes before the history is
// requested, so the log is readable without waiting for the database.
ModalDiagnosticoIntegracaoDialog::ModalDiagnosticoIntegracaoDialog(QWidget* contexto, const PagamentoIntegracaoLogModel& log,
                                                                   const std::optional<PagamentoIntegracaoModel>& integracao)
    : AppOverlayDialog(contexto ? contexto->window() : nullptr, 0.5, true),
      log_(log),
      providerAbertura_(log.provider),
      integracao_(integracao) {
  setObjectName(QStringLiteral("modalDiagnosticoIntegracao"));
  setCardSize({1060, 740});
  raiz_ = new QVBoxLayout(card());
  raiz_->setContentsMargins(0, 0, 0, 0);
  redesenhar();
  carregarHistorico();
}

// Asks for the logs of the provider the dialog was opened with, which stays fixed in
// providerAbertura_ while log_ changes. The work gets its own copy of that name and doesn't touch
// the dialog.
void ModalDiagnosticoIntegracaoDialog::carregarHistorico() {
  carregando_ = true;
  const QString provider = providerAbertura_;
  QPointer<ModalDiagnosticoIntegracaoDialog> self(this);
  runInBackground<QList<PagamentoIntegracaoLogModel>>(
      this, [provider] { return PagamentoLoggerService::instance().listarLogs(30, {}, provider); },
      [self](QList<PagamentoIntegracaoLogModel> lidos, std::exception_ptr erro) {
        // The dialog may have been closed and deleted while the read was running; the QPointer is
        // null then and the result is dropped.
        if (!self) return;
        // a failed read leaves the history empty and says nothing
        self->historico_ = erro ? QList<PagamentoIntegracaoLogModel>{} : lidos;
        self->carregando_ = false;
        // Comes after both fields are set, because the history tab chooses between its loading
        // line, its empty line and the rows from them.
        self->redesenhar();
      });
}

// Out-of-range numbers are pulled to the nearest tab: -1 opens the first and 7 the last.
void ModalDiagnosticoIntegracaoDialog::escolherAba(int aba) {
  aba_ = qBound(0, aba, 2);
  redesenhar();
}

// Keeps the open tab and the loaded history; the heading, summary, banner and highlighted row
// follow the new log through the redraw.
void ModalDiagnosticoIntegracaoDialog::mostrarLog(const PagamentoIntegracaoLogModel& log) {
  log_ = log;
  redesenhar();
}

void ModalDiagnosticoIntegracaoDialog::abrirCentralAjuda() {
  const bool stone = log_.provider.toUpper().contains(QLatin1String("STONE"));
  PaymentProviderHelpDialog::show(this, 1, stone ? PaymentProviderType::STONE : PaymentProviderType::MERCADO_PAGO);
}

// The label opens the notice, so it must read well before "copiado", as in "JSON da resposta
// copiado...".
void ModalDiagnosticoIntegracaoDialog::copiarTexto(const QString& texto, const QString& rotulo) {
  QGuiApplication::clipboard()->setText(texto);
  AppToast::info(this, rotulo + QStringLiteral(" copiado para a área de transferência!"));
}

// Builds the report at the moment of the click from log_, so after a history row is chosen it
// describes that attempt.
void ModalDiagnosticoIntegracaoDialog::copiarLogCompleto() {
  copiarTexto(logCompleto(log_, integracao_), QStringLiteral("Log completo"));
}

// Rebuilds the whole body from log_, aba_, historico_ and carregando_. Nothing is kept in the
// widgets, so what must survive a redraw belongs in a member; scroll positions start again at the
// top.
void ModalDiagnosticoIntegracaoDialog::redesenhar() {
  if (corpo_) {
    raiz_->removeWidget(corpo_);
    // Hidden at once because deleteLater waits for the event loop, and the old body would
    // otherwise stay visible over or under the new one. Direct deletion isn't an option: the
    // redraw may have been started by a widget inside that body.
    corpo_->hide();
    corpo_->deleteLater();
  }
  // Must be replaced before the builders below run, since they use corpo_ as parent; with the old
  // value their widgets would be deleted along with it.
  corpo_ = new QWidget(card());
  auto* col = new QVBoxLayout(corpo_);
  col->setContentsMargins(22, 16, 22, 14);
  col->setSpacing(10);
  col->addWidget(cabecalho());
  col->addWidget(resumo());
  col->addWidget(banner());
  auto* abas = new QTabBar(corpo_);
  abas->setObjectName(QStringLiteral("diagnosticoAbas"));
  abas->addTab(QStringLiteral("Detalhes da última tentativa"));
  abas->addTab(QStringLiteral("Histórico de tentativas"));
  abas->addTab(QStringLiteral("Requisição e resposta"));
  // Set before the signal is connected. Adding the first tab and choosing the index both emit
  // currentChanged, and with the connection already made each redraw would ask for another.
  abas->setCurrentIndex(aba_);
  abas->setExpanding(false);
  QPointer<ModalDiagnosticoIntegracaoDialog> self(this);
  connect(abas, &QTabBar::currentChanged, this, [self](int i) {
    // deferred: the redraw replaces the bar that signals
    QMetaObject::invokeMethod(self, [self, i] {
      if (self && self->aba_ != i) self->escolherAba(i);
    }, Qt::QueuedConnection);
  });
  col->addWidget(abas);
  // Only the open page is built; the other two don't exist until their tab is chosen.
  QWidget* pagina = aba_ == 0 ? abaDetalhes() : aba_ == 1 ? abaHistorico() : abaRequisicao();
  col->addWidget(pagina, 1);
  col->addWidget(rodape());
  raiz_->addWidget(corpo_);
}

QWidget* ModalDiagnosticoIntegracaoDialog::cabecalho() {
  QPointer<ModalDiagnosticoIntegracaoDialog> self(this);
  auto* w = new QWidget(corpo_);
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  auto* t = new QVBoxLayout();
  auto* titulo = dgRotulo(QStringLiteral("Diagnóstico da Integração"), "diagnosticoTitulo", w);
  titulo->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;color:#0f172a;"));
  t->addWidget(titulo);
  t->addWidget(dgRotulo(QStringLiteral("Histórico completo de logs da conexão com o ") + nomeProvedor(log_.provider),
                        "diagnosticoSubtitulo", w));
  l->addLayout(t, 1);
  auto* fechar = AppButton::ghost(QStringLiteral("close"), QString(), [self] {
    if (self) self->reject();
  }, w);
  fechar->setObjectName(QStringLiteral("diagnosticoFechar"));
  fechar->setToolTip(QStringLiteral("Fechar"));
  l->addWidget(fechar, 0, Qt::AlignTop);
  return w;
}

// Shows who was called, what for, and the outcome, followed by four values of equal width. The
// values use the cut label, so a long endpoint or request number can't widen the dialog.
QWidget* ModalDiagnosticoIntegracaoDialog::resumo() {
  auto* card = dgPainel("diagnosticoResumo", corpo_);
  auto* l = new QHBoxLayout(card);
  l->setContentsMargins(14, 10, 14, 10);
  l->setSpacing(18);
  const QString u = log_.provider.toUpper();
  // The first match wins. STONE and MERCADO may stand anywhere in the name, TEF must open it, and
  // any other provider gets the manual logo.
  const PaymentProviderType p = u.contains(QLatin1String("STONE"))     ? PaymentProviderType::STONE
                                : u.contains(QLatin1String("MERCADO")) ? PaymentProviderType::MERCADO_PAGO
                                : u.startsWith(QLatin1String("TEF"))   ? PaymentProviderType::TEF
                                                                       : PaymentProviderType::MANUAL;
  l->addWidget(BrandLogo::payment(p, 36, 72, card), 0, Qt::AlignVCenter);
  auto* id = new QVBoxLayout();
  auto* nome = dgRotulo(nomeProvedor(log_.provider), "diagnosticoProvedor", card, false);
  nome->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;"));
  id->addWidget(nome);
  id->addWidget(dgRotulo(operacaoAmigavel(log_.operacao), "diagnosticoOperacao", card, false));
  id->addWidget(dgBadge(log_.success ? QStringLiteral("Sucesso") : QStringLiteral("Falhou"), log_.success,
                        "diagnosticoSituacao", card));
  l->addLayout(id, 2);
  const QList<std::tuple<QString, QString, const char*>> valores{
      {QStringLiteral("Data/Hora"), formatarData(log_.startedAt), "resumoDataHora"},
      {QStringLiteral("Tempo de resposta"), QString::number(dgDuracao(log_)) + QStringLiteral(" ms"), "resumoTempo"},
      {QStringLiteral("Endpoint"), endpointExibido(log_), "resumoEndpoint"},
      {QStringLiteral("Requisição"), log_.requestId, "resumoRequisicao"}};
  for (const auto& [rotulo, valor, nomeObj] : valores) {
    auto* c = new QVBoxLayout();
    auto* r = dgRotulo(rotulo, "resumoRotulo", card, false);
    r->setStyleSheet(QStringLiteral("color:#64748b;font-size:11px;"));
    c->addWidget(r);
    c->addWidget(new DgValorCortado(valor, nomeObj, card));
    l->addLayout(c, 2);
  }
  return card;
}

// Puts the result of diagnosticar on a green or red panel. The advice and the column of steps
// exist only for a failure; on success the text takes the full width.
QWidget* ModalDiagnosticoIntegracaoDialog::banner() {
  QPointer<ModalDiagnosticoIntegracaoDialog> self(this);
  const Diagnostico d = diagnosticar(log_);
  auto* b = new QFrame(corpo_);
  b->setObjectName(QStringLiteral("diagnosticoBanner"));
  b->setProperty("sucesso", log_.success);
  b->setStyleSheet(log_.success
                       ? QStringLiteral("QFrame#diagnosticoBanner{background:#f0fdf4;border:1px solid #bbf7d0;border-radius:8px;}")
                       : QStringLiteral("QFrame#diagnosticoBanner{background:#fef2f2;border:1px solid #fecaca;border-radius:8px;}"));
  auto* l = new QHBoxLayout(b);
  l->setContentsMargins(14, 10, 14, 10);
  auto* esq = new QVBoxLayout();
  auto* t = dgRotulo((log_.success ? QStringLiteral("✔ ") : QStringLiteral("✖ ")) + d.titulo, "bannerTitulo", b);
  t->setStyleSheet(log_.success ? QStringLiteral("font-weight:bold;color:#15803d;font-size:14px;")
                                : QStringLiteral("font-weight:bold;color:#b91c1c;font-size:14px;"));
  esq->addWidget(t);
  esq->addWidget(dgRotulo(d.linha, "bannerLinha", b));
  if (!log_.success) {
    auto* c = dgRotulo(d.conselho, "bannerConselho", b);
    c->setStyleSheet(QStringLiteral("background:#ffffff;border:1px solid #fecaca;border-radius:6px;padding:6px;"));
    esq->addWidget(c);
  }
  l->addLayout(esq, 3);
  if (!log_.success) {
    auto* dir = new QVBoxLayout();
    auto* h = dgRotulo(QStringLiteral("O que você pode fazer?"), "bannerOQueFazer", b);
    h->setStyleSheet(QStringLiteral("font-weight:bold;"));
    dir->addWidget(h);
    for (const char* s : {"1. Verifique se o Access Token / Chave está correto.",
                          "2. Confirme se a conta possui permissão para o ambiente Produção.",
                          "3. Verifique se está utilizando as credenciais de Produção (e não de Teste).",
                          "4. Se o problema continuar, veja o passo a passo na Central de Ajuda."})
      dir->addWidget(dgRotulo(QString::fromUtf8(s), "bannerPasso", b));
    auto* guia = AppButton::secondary(QStringLiteral("Ver passo a passo da configuração"), [self] {
      if (self) self->abrirCentralAjuda();
    }, b);
    guia->setObjectName(QStringLiteral("bannerVerPassoAPasso"));
    dir->addWidget(guia, 0, Qt::AlignLeft);
    l->addLayout(dir, 2);
  }
  return b;
}

// Draws the text as a column of line numbers, a thin rule and a column of coloured lines, with one
// label per line. It is created without a parent and belongs to the layout that the caller adds it
// to.
QWidget* ModalDiagnosticoIntegracaoDialog::visaoJson(const QString& texto) {
  auto* rolagem = new QScrollArea();
  rolagem->setObjectName(QStringLiteral("diagnosticoJson"));
  rolagem->setWidgetResizable(true);
  rolagem->setStyleSheet(QStringLiteral("QScrollArea#diagnosticoJson{background:#f8fafc;border:1px solid #e2e8f0;border-radius:6px;}"));
  auto* w = new QWidget();
  w->setStyleSheet(QStringLiteral("background:#f8fafc;"));
  auto* g = new QHBoxLayout(w);
  g->setContentsMargins(8, 6, 8, 6);
  g->setSpacing(8);
  const QStringList linhas = texto.split(QLatin1Char('\n'));
  QFont mono(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(11);
  auto* numeros = new QVBoxLayout();
  auto* corpo = new QVBoxLayout();
  numeros->setSpacing(0);
  corpo->setSpacing(0);
  for (int i = 0; i < linhas.size(); ++i) {
    auto* n = new QLabel(QString::number(i + 1), w);
    n->setObjectName(QStringLiteral("jsonNumeroLinha"));
    n->setFont(mono);
    // Number and text sit in separate columns and line up only because both labels have this
    // height and both columns no spacing. A change to one of the 18s needs the others too,
    // including the one in the rule's height.
    n->setFixedHeight(18);
    n->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    n->setStyleSheet(QStringLiteral("color:#94A3B8;"));
    numeros->addWidget(n);
    QString html;
    // Escaped because the label renders rich text: a "<b>" in the response must appear as
    // characters. The three values go into one arg call, which fills them in a single pass, so a
    // "%1" inside the response is left alone.
    for (const TrechoJson& t : colorirLinhaJson(linhas.at(i)))
      html += QStringLiteral("<span style=\"color:%1;%2\">%3</span>")
                  .arg(t.cor, t.negrito ? QStringLiteral("font-weight:600;") : QString(), t.texto.toHtmlEscaped());
    // The pre element keeps the leading spaces; ordinary HTML would collapse the indentation.
    auto* l = new QLabel(QStringLiteral("<pre style=\"margin:0\">") + html + QStringLiteral("</pre>"), w);
    l->setObjectName(QStringLiteral("jsonLinha"));
    // The label's own text now holds markup, so the plain line is kept here as a property.
    l->setProperty("texto", linhas.at(i));
    l->setTextFormat(Qt::RichText);
    l->setFont(mono);
    l->setFixedHeight(18);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    corpo->addWidget(l);
  }
  numeros->addStretch(1);
  corpo->addStretch(1);
  g->addLayout(numeros);
  auto* sep = new QFrame(w);
  sep->setFixedWidth(1);
  // As tall as the lines together, so 10 lines give 180 pixels and the rule runs beside all of
  // them.
  sep->setMinimumHeight(18 * int(linhas.size()));
  sep->setStyleSheet(QStringLiteral("background:#cbd5e1;"));
  g->addWidget(sep);
  g->addLayout(corpo, 1);
  rolagem->setWidget(w);
  return rolagem;
}

// Puts the response beside a technical summary in a ratio of 7 to 4. The JSON is formatted once
// and given to both the view and the copy button, so what is copied is what is shown.
QWidget* ModalDiagnosticoIntegracaoDialog::abaDetalhes() {
  QPointer<ModalDiagnosticoIntegracaoDialog> self(this);
  const QString json = formatarJson(log_);
  auto* w = new QWidget(corpo_);
  w->setObjectName(QStringLiteral("abaDetalhes"));
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(12);
  auto* esq = dgPainel("detalhesResposta", w);
  auto* e = new QVBoxLayout(esq);
  auto* eh = new QHBoxLayout();
  auto* et = dgRotulo(QStringLiteral("Resposta da API (formato JSON)"), "detalhesRespostaTitulo", esq, false);
  et->setStyleSheet(QStringLiteral("font-weight:bold;"));
  eh->addWidget(et, 1);
  auto* copiar = AppButton::secondary(QStringLiteral("Copiar JSON"), [self, json] {
    if (self) self->copiarTexto(json, QStringLiteral("JSON da resposta"));
  }, esq);
  copiar->setObjectName(QStringLiteral("detalhesCopiarJson"));
  eh->addWidget(copiar);
  e->addLayout(eh);
  e->addWidget(visaoJson(json), 1);
  l->addWidget(esq, 7);

  auto* dirRolagem = new QScrollArea(w);
  dirRolagem->setWidgetResizable(true);
  dirRolagem->setFrameShape(QFrame::NoFrame);
  dirRolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Created without a parent because setWidget, further down, hands it to the scroll area, which
  // then owns it.
  auto* dir = dgPainel("detalhesResumoTecnico", nullptr);
  auto* d = new QVBoxLayout(dir);
  auto* dt = dgRotulo(QStringLiteral("Resumo técnico"), "resumoTecnicoTitulo", dir, false);
  dt->setStyleSheet(QStringLiteral("font-weight:bold;"));
  d->addWidget(dt);
  // Adds one row with the name on the left and the value on the right. It captures the local panel
  // and layout by reference, so it may be called only inside this method and must not be stored in
  // a callback.
  auto linha = [&](const QString& rotulo, QWidget* valor) {
    auto* h = new QHBoxLayout();
    auto* r = dgRotulo(rotulo, "resumoTecnicoRotulo", dir, false);
    r->setStyleSheet(QStringLiteral("color:#64748b;"));
    h->addWidget(r);
    h->addStretch(1);
    h->addWidget(valor, 0, Qt::AlignRight);
    d->addLayout(h);
  };
  linha(QStringLiteral("Código HTTP"), dgBadge(QString::number(dgStatus(log_)), log_.success, "tecnicoHttp", dir));
  linha(QStringLiteral("Tempo de resposta"),
        dgRotulo(QString::number(dgDuracao(log_)) + QStringLiteral(" ms"), "tecnicoTempo", dir, false));
  auto* url = new DgValorCortado(endpointExibido(log_), "tecnicoUrl", dir);
  // These limits replace the 40-pixel minimum of the cut label: wide enough to recognise the host,
  // narrow enough to leave room for the name beside it.
  url->setMaximumWidth(200);
  url->setMinimumWidth(120);
  linha(QStringLiteral("URL"), url);
  auto* req = dgRotulo(log_.requestId, "tecnicoRequisicao", dir, false);
  req->setFont(QFont(QStringLiteral("monospace")));
  linha(QStringLiteral("Requisição"), req);
  linha(QStringLiteral("Data/Hora"), dgRotulo(formatarData(log_.startedAt), "tecnicoDataHora", dir, false));
  linha(QStringLiteral("Método"), dgRotulo(log_.httpMethod, "tecnicoMetodo", dir, false));
  // Only an integration set to SANDBOX, in any letter case, counts as sandbox; a missing
  // integration is shown as production.
  const bool sandbox = integracao_ && integracao_->ambiente.toUpper() == QLatin1String("SANDBOX");
  linha(QStringLiteral("Ambiente"),
        dgRotulo(sandbox ? QStringLiteral("Sandbox") : QStringLiteral("Produção"), "tecnicoAmbiente", dir, false));
  auto* div = new QFrame(dir);
  div->setFrameShape(QFrame::HLine);
  div->setStyleSheet(QStringLiteral("color:#e2e8f0;"));
  d->addWidget(div);
  auto* pc = dgRotulo(QStringLiteral("Possíveis causas"), "possiveisCausasTitulo", dir, false);
  pc->setStyleSheet(QStringLiteral("font-weight:bold;"));
  d->addWidget(pc);
  for (const char* s : {"• Access Token / Chave inválida ou expirada.",
                        "• Credenciais de Teste sendo usadas no ambiente de Produção.",
                        "• Conta sem permissão para a operação.", "• Restrição de IP ou firewall da rede local."})
    d->addWidget(dgRotulo(QString::fromUtf8(s), "possivelCausa", dir));
  d->addStretch(1);
  dirRolagem->setWidget(dir);
  l->addWidget(dirRolagem, 4);
  return w;
}

// Shows one of three states: a loading line, an empty line or one row per log. Loading is tested
// first, so that the list, still empty at that point, isn't reported as having no logs.
QWidget* ModalDiagnosticoIntegracaoDialog::abaHistorico() {
  QPointer<ModalDiagnosticoIntegracaoDialog> self(this);
  auto* rolagem = new QScrollArea(corpo_);
  rolagem->setObjectName(QStringLiteral("abaHistorico"));
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  auto* w = new QWidget();
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  if (carregando_) {
    l->addWidget(dgRotulo(QStringLiteral("Carregando histórico..."), "historicoCarregando", w));
  } else if (historico_.isEmpty()) {
    l->addWidget(dgRotulo(QStringLiteral("Nenhum log encontrado no histórico."), "historicoVazio", w));
  }
  for (int i = 0; !carregando_ && i < historico_.size(); ++i) {
    // A copy, because the click handler keeps the log and may run after historico_ has been
    // replaced.
    const PagamentoIntegracaoLogModel h = historico_.at(i);
    const bool atual = h.id == log_.id;
    auto* row = new DgLinhaHistorico(
        [self, h] {
          // Queued because mostrarLog redraws and so discards the row that is still handling its
          // mouse press. The log travels with the call and is no longer tied to the row.
          QMetaObject::invokeMethod(self, [self, h] {
            if (self) self->mostrarLog(h);
          }, Qt::QueuedConnection);
        },
        w);
    row->setObjectName(QStringLiteral("historicoLinha"));
    row->setProperty("logId", h.id);
    row->setProperty("visualizando", atual);
    // The log on display gets a solid background and no hover rule, so it stands out from the rows
    // that respond to the pointer.
    row->setStyleSheet(atual ? QStringLiteral("QFrame#historicoLinha{background:%1;border-bottom:1px solid #e2e8f0;}")
                                   .arg(AppColors::primarySubtle().name())
                             : QStringLiteral("QFrame#historicoLinha{border-bottom:1px solid #e2e8f0;}"
                                              "QFrame#historicoLinha:hover{background:#f8fafc;}"));
    auto* r = new QHBoxLayout(row);
    r->setContentsMargins(10, 8, 10, 8);
    auto* icone = dgRotulo(h.success ? QStringLiteral("✔") : QStringLiteral("✖"), "historicoIcone", row, false);
    icone->setStyleSheet(h.success ? QStringLiteral("color:#16a34a;font-size:16px;")
                                   : QStringLiteral("color:#dc2626;font-size:16px;"));
    r->addWidget(icone);
    auto* txt = new QVBoxLayout();
    auto* topo = new QHBoxLayout();
    auto* op = dgRotulo(h.operacao, "historicoOperacao", row, false);
    op->setStyleSheet(QStringLiteral("font-weight:bold;"));
    topo->addWidget(op);
    topo->addWidget(dgBadge(QStringLiteral("HTTP ") + QString::number(dgStatus(h)), h.success, "historicoHttp", row));
    topo->addStretch(1);
    txt->addLayout(topo);
    txt->addWidget(dgRotulo(formatarData(h.startedAt) + QStringLiteral(" • ") + QString::number(dgDuracao(h)) +
                                QStringLiteral("ms • ") + h.errorMessage.value_or(QStringLiteral("Sem erros")),
                            "historicoSubtitulo", row));
    r->addLayout(txt, 1);
    if (atual) {
      auto* v = dgRotulo(QStringLiteral("Visualizando"), "historicoVisualizando", row, false);
      v->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(AppColors::primary().name()));
      r->addWidget(v);
    } else {
      r->addWidget(dgRotulo(QStringLiteral("›"), "historicoChevron", row, false));
    }
    l->addWidget(row);
  }
  l->addStretch(1);
  rolagem->setWidget(w);
  return rolagem;
}

// Sets the request and the response side by side at equal width. The response goes through
// formatarJson and visaoJson as in the details tab, while the request body is shown as it was
// stored, without new indentation.
QWidget* ModalDiagnosticoIntegracaoDialog::abaRequisicao() {
  QPointer<ModalDiagnosticoIntegracaoDialog> self(this);
  const QString json = formatarJson(log_);
  auto* w = new QWidget(corpo_);
  w->setObjectName(QStringLiteral("abaRequisicao"));
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(12);
  QFont mono(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);

  auto* req = dgPainel("painelRequisicao", w);
  auto* rq = new QVBoxLayout(req);
  auto* rh = new QHBoxLayout();
  auto* rt = dgRotulo(QStringLiteral("Requisição enviada"), "requisicaoTitulo", req, false);
  rt->setStyleSheet(QStringLiteral("font-weight:bold;"));
  rh->addWidget(rt, 1);
  const QString linhaReq = log_.httpMethod + QLatin1Char(' ') + log_.endpoint;
  auto* cr = AppButton::secondary(QStringLiteral("Copiar"), [self, linhaReq] {
    if (self) self->copiarTexto(linhaReq, QStringLiteral("Requisição"));
  }, req);
  cr->setObjectName(QStringLiteral("requisicaoCopiar"));
  rh->addWidget(cr);
  rq->addLayout(rh);
  rq->addWidget(dgRotulo(QStringLiteral("Método: ") + log_.httpMethod, "requisicaoMetodo", req));
  rq->addWidget(dgRotulo(QStringLiteral("URL: ") + log_.endpoint, "requisicaoUrl", req));
  rq->addWidget(dgRotulo(QStringLiteral("Cabeçalhos enviados:"), "requisicaoCabecalhosTitulo", req));
  // Fixed text, not read from the log: it shows the kind of headers used, with a mask where the
  // token would be.
  auto* cab = dgRotulo(QStringLiteral("Content-Type: application/json\nAuthorization: Bearer [TOKEN_MASCARADO]"),
                       "requisicaoCabecalhos", req);
  cab->setFont(mono);
  rq->addWidget(cab);
  rq->addWidget(dgRotulo(QStringLiteral("Payload enviado:"), "requisicaoPayloadTitulo", req));
  auto* caixa = new QScrollArea(req);
  caixa->setWidgetResizable(true);
  // Only a missing summary gives the GET line; one that is present but empty leaves the box blank.
  // The label has no parent here because the scroll area takes it over through setWidget.
  auto* payload = dgRotulo(log_.requestSummary ? *log_.requestSummary : QStringLiteral("Nenhum corpo de requisição (GET)"),
                           "requisicaoPayload", nullptr);
  payload->setFont(mono);
  // The scroll area stretches the label to its own height, and a label centres its text vertically
  // by default; this keeps a short body at the top.
  payload->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  payload->setTextInteractionFlags(Qt::TextSelectableByMouse);
  caixa->setWidget(payload);
  rq->addWidget(caixa, 1);
  l->addWidget(req, 1);

  auto* resp = dgPainel("painelResposta", w);
  auto* rs = new QVBoxLayout(resp);
  auto* sh = new QHBoxLayout();
  auto* st = dgRotulo(QStringLiteral("Resposta recebida"), "respostaTitulo", resp, false);
  st->setStyleSheet(QStringLiteral("font-weight:bold;"));
  sh->addWidget(st, 1);
  auto* cs = AppButton::secondary(QStringLiteral("Copiar"), [self, json] {
    if (self) self->copiarTexto(json, QStringLiteral("Resposta"));
  }, resp);
  cs->setObjectName(QStringLiteral("respostaCopiar"));
  sh->addWidget(cs);
  rs->addLayout(sh);
  rs->addWidget(dgRotulo(QStringLiteral("Status HTTP: ") + QString::number(dgStatus(log_)), "respostaStatus", resp));
  rs->addWidget(dgRotulo(QStringLiteral("Tempo: ") + QString::number(dgDuracao(log_)) + QStringLiteral(" ms"), "respostaTempo",
                         resp));
  rs->addWidget(dgRotulo(QStringLiteral("Corpo retornado (JSON):"), "respostaCorpoTitulo", resp));
  rs->addWidget(visaoJson(json), 1);
  l->addWidget(resp, 1);
  return w;
}

// Stays below the open tab whichever it is. Its buttons hold no text of their own: they call back
// into the dialog, which reads log_ when clicked.
QWidget* ModalDiagnosticoIntegracaoDialog::rodape() {
  QPointer<ModalDiagnosticoIntegracaoDialog> self(this);
  auto* w = new QWidget(corpo_);
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 4, 0, 0);
  auto* t = new QVBoxLayout();
  auto* a = dgRotulo(QStringLiteral("Precisa de mais ajuda?"), "rodapeAjudaTitulo", w, false);
  a->setStyleSheet(QStringLiteral("font-weight:bold;"));
  t->addWidget(a);
  t->addWidget(dgRotulo(QStringLiteral("Consulte a Central de Ajuda para ver como resolver problemas de conexão."),
                        "rodapeAjudaTexto", w, false));
  l->addLayout(t, 1);
  auto* central = AppButton::secondary(QStringLiteral("Acessar Central de Ajuda"), [self] {
    if (self) self->abrirCentralAjuda();
  }, w);
  central->setObjectName(QStringLiteral("rodapeCentralAjuda"));
  l->addWidget(central);
  auto* copiar = AppButton::secondary(QStringLiteral("Copiar log completo"), [self] {
    if (self) self->copiarLogCompleto();
  }, w);
  copiar->setObjectName(QStringLiteral("rodapeCopiarLog"));
  l->addWidget(copiar);
  auto* fechar = AppButton::primary(QStringLiteral("Fechar"), [self] {
    if (self) self->reject();
  }, w);
  fechar->setObjectName(QStringLiteral("rodapeFechar"));
  l->addWidget(fechar);
  return w;
}
