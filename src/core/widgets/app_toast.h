#pragma once

#include <QString>

#include <optional>

class QWidget;

// How every screen reports an outcome. Success and information float as a message card
// above the bottom of the window; warnings and errors open a centred modal alert. Every
// text is masked by SanitizadorLog first. Only one alert at a time: a warning or error
// that comes while one is open is dropped.
class AppToast {
 public:
  static void success(QWidget* context, const QString& message, std::optional<int> durationMs = {},
                      const QString& title = {});
  // A text that carries nothing secret but looks like it to the mask (the shared demonstration
  // password, which the user must read to log in): shown as it stands.
  static void successSemMascara(QWidget* context, const QString& message, std::optional<int> durationMs = {});
  static void info(QWidget* context, const QString& message, std::optional<int> durationMs = {},
                   const QString& title = {});
  static void warning(QWidget* context, const QString& message, std::optional<int> durationMs = {},
                      const QString& title = {});
  // rawError: the technical failure; written to the console and the error log.
  static void error(QWidget* context, const QString& message, const std::optional<QString>& rawError = {});
  static void show(QWidget* context, const QString& message, bool isError = false);

  // How many success notices were shown so far (a toast or a success popup): a form's save
  // that told the user it stored the record succeeded, one that told nothing did not.
  static quint64 sucessosAnunciados();
  static void contarSucesso();

  // The plain-language text for a known technical failure, else the message with a
  // leading "Exception: " / "Error: " dropped.
  static QString friendlyMessage(const QString& message);
  // Whether a message card shows this title beside the message.
  static bool cardShowsTitle(const QString& title, const QString& message);
  static bool isAlertOpen();
  // A part of a screen the message card never covers (figures read at a glance, as the counter's
  // cards) carries this dynamic property (true): the card floats above it instead.
  static constexpr const char* kManterLivreProperty = "appToastMantemLivre";
  // data folder/logs/error.log
  static QString errorLogPath();
};
