#pragma once

#include <QString>

#include <stdexcept>

// The one exception that crosses layers. Its message is the Portuguese text shown to
// the user; `codigo` is an optional machine-readable code.
class AppException : public std::runtime_error {
 public:
  explicit AppException(const QString& mensagem, const QString& codigo = {});
  ~AppException() override;

  const QString& mensagem() const { return mensagem_; }
  const QString& codigo() const { return codigo_; }

 private:
  QString mensagem_;
  QString codigo_;
};
