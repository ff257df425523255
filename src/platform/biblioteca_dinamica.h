#pragma once

#include <QString>

// A native library opened at run time (dlopen on Linux, LoadLibrary on Windows) and the
// addresses of its functions. Closed when the object goes.
class BibliotecaDinamica {
 public:
  BibliotecaDinamica() = default;
  ~BibliotecaDinamica();
  BibliotecaDinamica(const BibliotecaDinamica&) = delete;
  BibliotecaDinamica& operator=(const BibliotecaDinamica&) = delete;

  // Opens the file (a bare name goes through the system's library search); false when it
  // cannot be opened, with the reason in erro().
  bool abrir(const QString& caminho);
  bool aberta() const { return handle_ != nullptr; }
  void fechar();
  // The address of an exported function; null when it is not there (reason in erro()).
  void* simbolo(const char* nome);
  QString erro() const { return erro_; }

 private:
  void* handle_ = nullptr;
  QString erro_;
};
