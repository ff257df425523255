/*
 * Carries the user's message twice, as a QString and as UTF-8 in what(), and recovers a
 * displayable text from other failures. A null exception pointer gives an empty text; a non-null
 * one is rethrown to learn its type.
 */
#include "core/app_exception.h"

AppException::AppException(const QString& mensagem, const QString& codigo)
    : std::runtime_error(mensagem.toStdString()), mensagem_(mensagem), codigo_(codigo) {}

AppException::~AppException() = default;

QString AppException::mensagemDe(const std::exception& e) {
  if (const auto* a = dynamic_cast<const AppException*>(&e)) return a->mensagem();
  return QString::fromUtf8(e.what());
}

QString AppException::mensagemDe(const std::exception_ptr& e) {
  if (!e) return {};
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return mensagemDe(x);
  } catch (...) {
    return QStringLiteral("falha inesperada.");
  }
}
