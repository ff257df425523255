#pragma once

#include <QString>

#include <functional>
#include <optional>

class HostBridge;

// The launcher's save-file dialog (file-selector channel) and the shell's open operation
// for files. The module's entry installs the host; a test installs its own host to answer
// the dialog and its own opener to see what would be opened.
class SeletorArquivos {
 public:
  static void definirHost(HostBridge* host);
  // Asks where to save `nomeSugerido` (in the documents folder). `filtro` is the file type
  // ("Documento PDF (*.pdf)"); a chosen name without `extensao` gets it. Nothing when the
  // user cancelled or no launcher answers. Call on the UI thread.
  static std::optional<QString> salvarArquivo(const QString& titulo, const QString& nomeSugerido, const QString& filtro,
                                              const QString& extensao);
  // Asks for an existing file to read (`filtro` as above). Nothing when the user cancelled or
  // no launcher answers. Call on the UI thread.
  static std::optional<QString> escolherArquivo(const QString& titulo, const QString& filtro);
  // Asks for a folder, starting at `inicial` (the documents folder when empty). Nothing when the
  // user cancelled or no launcher answers. Call on the UI thread.
  static std::optional<QString> escolherPasta(const QString& titulo, const QString& inicial);
  // Whether a launcher's picker is installed (a screen built alone falls back to Qt's dialog).
  static bool temHost();
  // Opens a file with the program the desktop associates with its type (its opener, e.g.
  // xdg-open); the path goes as a file, never through a command line. False when the desktop
  // did not take it (logged); from a worker it is handed to the UI thread and answers true.
  // With BALCORA_ABRIDOR_REGISTRO set (the tests set it), no program is started: the path is
  // appended to the file that variable names.
  static bool abrirArquivo(const QString& caminho);
  // nullptr: the desktop's opener.
  static void definirAbridor(std::function<void(const QString&)> abridor);

  // Opens a web address (http or https only) with the handler the system registered for
  // it, handed over whole as one address; false when it was not opened. Call on the UI thread.
  static bool abrirEndereco(const QString& endereco);
  // nullptr: the shell's own opener. Answers whether the address was opened.
  static void definirAbridorEndereco(std::function<bool(const QString&)> abridor);
};
