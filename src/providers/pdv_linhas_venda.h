#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

#include "models/venda_model.h"

// The cart's lines as sale lines, in blocks that the draft waiting for the worker shares
// with the cart. Changing a line copies its block and the list of blocks, never every
// line: with one shared list a scan into a cart of 10,000 lines copied (and later freed)
// all 10,000 while a save still held the previous version.
class LinhasVendaPdv {
 public:
  using Linha = std::shared_ptr<const VendaItemModel>;

  qsizetype size() const { return tamanho_; }
  bool isEmpty() const { return tamanho_ == 0; }
  const Linha& at(qsizetype i) const {
    return (*blocos_[static_cast<size_t>(i / kBloco)])[static_cast<size_t>(i % kBloco)];
  }

  void clear() {
    blocos_.clear();
    tamanho_ = 0;
  }

  void append(Linha linha) {
    if (blocos_.empty() || blocos_.back()->size() == static_cast<size_t>(kBloco)) {
      auto bloco = std::make_shared<Bloco>();
      bloco->reserve(kBloco);
      bloco->push_back(std::move(linha));
      blocos_.push_back(std::move(bloco));
    } else {
      auto bloco = std::make_shared<Bloco>(*blocos_.back());
      bloco->push_back(std::move(linha));
      blocos_.back() = std::move(bloco);
    }
    ++tamanho_;
  }

  void replace(qsizetype i, Linha linha) {
    auto& atual = blocos_[static_cast<size_t>(i / kBloco)];
    auto bloco = std::make_shared<Bloco>(*atual);
    (*bloco)[static_cast<size_t>(i % kBloco)] = std::move(linha);
    atual = std::move(bloco);
  }

  template <typename F>
  void forEach(F&& f) const {
    for (const auto& bloco : blocos_)
      for (const Linha& l : *bloco) f(*l);
  }

 private:
  static constexpr qsizetype kBloco = 64;
  using Bloco = std::vector<Linha>;
  std::vector<std::shared_ptr<const Bloco>> blocos_;
  qsizetype tamanho_ = 0;
};
