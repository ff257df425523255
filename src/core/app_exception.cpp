#include "core/app_exception.h"

AppException::AppException(const QString& mensagem, const QString& codigo)
    : std::runtime_error(mensagem.toStdString()), mensagem_(mensagem), codigo_(codigo) {}

AppException::~AppException() = default;
