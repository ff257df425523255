#pragma once

#include <QWidget>

class QLabel;
class QTimer;
class QVariantAnimation;

// The decorative left column of the login: logo, a rotating headline with a light band
// passing over it, one bar per headline, and three benefit cards that react to the pointer.
class LoginSidePanel : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(LoginSidePanel)

 public:
  static constexpr int kRotacaoMs = 4500;
  static constexpr int kBrilhoMs = 2600;

  explicit LoginSidePanel(QWidget* parent = nullptr);

  int phraseIndex() const { return index_; }
  void onSelectPhrase(int index);
  QString headlineText() const;

 private:
  void mostrar(int index);

  int index_ = 0;
  QTimer* rotacao_ = nullptr;
  QVariantAnimation* brilho_ = nullptr;
  QLabel* badge_ = nullptr;
  QWidget* headline_ = nullptr;
  QLabel* subtitulo_ = nullptr;
  QList<QWidget*> barras_;
};
