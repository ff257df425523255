#pragma once

// A relay on 127.0.0.1 between a test's connection and its database server that counts the
// requests the server answers, read from the wire as the server receives them: on PostgreSQL each
// simple query and each extended batch closed by its Sync, on MariaDB each command packet that
// gets a reply. What the program sends, whatever layer of ours sends it (savepoints, prepares,
// re-prepares).

#include "core/database/models/database_type.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ContadorDePedidos {
 public:
  ContadorDePedidos(DatabaseType tipo, const QString& host, int porta);
  ~ContadorDePedidos();
  ContadorDePedidos(const ContadorDePedidos&) = delete;
  ContadorDePedidos& operator=(const ContadorDePedidos&) = delete;

  // The relay's own port on 127.0.0.1 (0 when it could not listen).
  int porta() const { return porta_; }
  // Requests relayed so far, over every connection made through it.
  long long pedidos() const { return pedidos_.load(); }

 private:
  void aceitar();
  void levar(int cliente);
  void contar(std::vector<unsigned char>& pendente, bool& inicio) const;

  DatabaseType tipo_;
  QString host_;
  int portaServidor_;
  int escuta_ = -1;
  int porta_ = 0;
  mutable std::atomic<long long> pedidos_{0};
  std::atomic<bool> fim_{false};
  std::mutex m_;
  std::vector<int> sockets_;
  std::vector<std::thread> fios_;
  std::thread aceitador_;
};
