#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

// The entry screen in its least form: the card with the product, the user and password
// fields and the till-mode badge. Signing in needs the users and login-sessions features,
// so "Entrar" says that it is not available yet; the login feature replaces this screen.
class LoginScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(LoginScreen)

 public:
  LoginScreen(bool modoPdvCaixa, bool trocarEmpresa, QWidget* parent = nullptr);

  bool modoPdvCaixa() const { return modoPdvCaixa_; }
  bool trocarEmpresa() const { return trocarEmpresa_; }

 private:
  void entrar();

  bool modoPdvCaixa_;
  bool trocarEmpresa_;
  QLineEdit* usuario_ = nullptr;
  QLineEdit* senha_ = nullptr;
  QLabel* aviso_ = nullptr;
};
