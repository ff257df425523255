/*
 * Rethrows the captured exception to choose its text by type; a null pointer gives an empty text.
 */
#include "core/utils/run_in_background.h"

#include "core/app_exception.h"

QString describeException(const std::exception_ptr& error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const AppException& e) {
    return e.mensagem();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("erro desconhecido");
  }
}
