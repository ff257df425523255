/*
 * Wraps the system calls that load a library and find its functions, with one implementation for
 * Windows and one for the rest. The object owns a single handle, and addresses from simbolo() are
 * valid only until fechar(), the next abrir() or destruction.
 */
#include "platform/biblioteca_dinamica.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

BibliotecaDinamica::~BibliotecaDinamica() { fechar(); }

#ifdef _WIN32

bool BibliotecaDinamica::abrir(const QString& caminho) {
  // Releases the previous library even if the new one then fails to open.
  fechar();
  handle_ = reinterpret_cast<void*>(LoadLibraryW(reinterpret_cast<LPCWSTR>(caminho.utf16())));
  erro_ = handle_ ? QString() : QStringLiteral("LoadLibrary falhou (código %1)").arg(GetLastError());
  return handle_ != nullptr;
}

void BibliotecaDinamica::fechar() {
  if (handle_) FreeLibrary(reinterpret_cast<HMODULE>(handle_));
  handle_ = nullptr;
}

void* BibliotecaDinamica::simbolo(const char* nome) {
  if (!handle_) return nullptr;
  void* p = reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), nome));
  erro_ = p ? QString() : QStringLiteral("função %1 não encontrada").arg(QString::fromLatin1(nome));
  return p;
}

#else

bool BibliotecaDinamica::abrir(const QString& caminho) {
  fechar();
  // RTLD_NOW makes unresolved functions fail here, not at a later call.
  handle_ = dlopen(caminho.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* e = dlerror();
    erro_ = e ? QString::fromLocal8Bit(e) : QStringLiteral("dlopen falhou");
  } else {
    erro_.clear();
  }
  return handle_ != nullptr;
}

void BibliotecaDinamica::fechar() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

void* BibliotecaDinamica::simbolo(const char* nome) {
  if (!handle_) return nullptr;
  // Clears any older error, so the one read after dlsym belongs to this lookup.
  dlerror();
  void* p = dlsym(handle_, nome);
  const char* e = dlerror();
  if (!p || e) {
    erro_ = e ? QString::fromLocal8Bit(e) : QStringLiteral("símbolo %1 nulo").arg(QString::fromLatin1(nome));
    return nullptr;
  }
  erro_.clear();
  return p;
}

#endif
