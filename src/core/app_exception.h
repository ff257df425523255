#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

// The one exception that crosses layers. Its message is the Portuguese text shown to
// the user; `codigo` is an optional machine-readable code.
class AppException : public std::runtime_error {
 public:
  explicit AppException(const QString& mensagem, const QString& codigo = {});
  ~AppException() override;

  const QString& mensagem() const { return mensagem_; }
  const QString& codigo() const { return codigo_; }

  // The text to show for any failure: an AppException's message, else the exception's own text.
  static QString mensagemDe(const std::exception& e);
  // The same for a failure carried from another thread; "falha inesperada." for one that is no
  // std::exception.
  static QString mensagemDe(const std::exception_ptr& e);

 private:
  QString mensagem_;
  QString codigo_;
};
