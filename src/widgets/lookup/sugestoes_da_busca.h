#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The suggestions of a search-as-you-type field, kept with the text they were found for. Enter
// acts on the text in the field at that moment: at scanner speed the suggestions on screen may
// still be those of an earlier keystroke, and they never answer a later text.
template <typename T>
class SugestoesDaBusca {
 public:
  void definir(const QString& texto, QList<T> itens) {
    texto_ = texto.trimmed();
    itens_ = std::move(itens);
    destacado_ = 0;
    escolhido_ = false;
  }
  void limpar() { definir({}, {}); }

  const QList<T>& itens() const { return itens_; }
  bool vazias() const { return itens_.isEmpty(); }
  int destacado() const { return destacado_; }
  // the arrows move the highlight; a highlight the user moved is the user's choice
  void mover(int passo) {
    if (itens_.isEmpty()) return;
    const int n = static_cast<int>(itens_.size());
    destacado_ = ((destacado_ + passo) % n + n) % n;
    escolhido_ = true;
  }
  bool valemPara(const QString& texto) const { return !itens_.isEmpty() && texto_ == texto.trimmed(); }

  // What Enter takes for the field's `texto`: the row the user moved to, else the row whose code
  // (any of `codigosDe(row)`) is exactly the text. Nothing when the suggestions were found for
  // another text or none is exact: the caller then looks the text itself up.
  template <typename Codigos>
  std::optional<T> escolhaNoEnter(const QString& texto, Codigos codigosDe) const {
    if (!valemPara(texto)) return std::nullopt;
    if (escolhido_ && destacado_ >= 0 && destacado_ < itens_.size()) return itens_.at(destacado_);
    const QString t = texto.trimmed();
    for (const T& item : itens_)
      for (const QString& c : codigosDe(item))
        if (!c.isEmpty() && c.trimmed() == t) return item;
    return std::nullopt;
  }

 private:
  QString texto_;
  QList<T> itens_;
  int destacado_ = 0;
  bool escolhido_ = false;
};
