#include "providers/ajuda_provider.h"

#include "core/app_exception.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "repositories/ajuda_repository.h"
#include "services/auth/guarda_de_acesso.h"

AjudaProvider::AjudaProvider(AjudaRepository* repository, QObject* parent)
    : AppStateHolder(parent), repository_(repository) {}

AjudaRepository& AjudaProvider::repo() const { return repository_ ? *repository_ : AjudaRepository::instance(); }

void AjudaProvider::inicializar(Feito feito) {
  carregando_ = true;
  emit changed();
  struct Carga {
    QList<AjudaCategoriaModel> categorias;
    QList<AjudaArtigoModel> maisAcessados;
  };
  AjudaRepository* r = &repo();
  runInBackground<Carga>(
      this,
      [r] {
        return Carga{r->listarCategorias(), r->listarMaisAcessados(6)};
      },
      [this, feito](Carga c, std::exception_ptr erro) {
        if (erro) {
          Log::warn(QStringLiteral("[AjudaProvider] Erro ao inicializar central de ajuda: ") + describeException(erro));
        } else {
          categorias_ = std::move(c.categorias);
          maisAcessados_ = std::move(c.maisAcessados);
        }
        carregando_ = false;
        emit changed();
        if (feito) feito();
      });
}

void AjudaProvider::carregarTodos(Feito feito) {
  AjudaRepository* r = &repo();
  runInBackground<QList<AjudaArtigoModel>>(
      this, [r] { return r->listarAtivos(); },
      [this, feito](QList<AjudaArtigoModel> lista, std::exception_ptr erro) {
        if (erro)
          Log::warn(QStringLiteral("[AjudaProvider] Erro ao listar artigos de ajuda: ") + describeException(erro));
        else
          todos_ = std::move(lista);
        emit changed();
        if (feito) feito();
      });
}

void AjudaProvider::selecionarCategoria(const AjudaCategoriaModel& categoria, Feito feito) {
  categoriaSelecionada_ = categoria;
  carregando_ = true;
  emit changed();
  AjudaRepository* r = &repo();
  const QString id = categoria.id;
  runInBackground<QList<AjudaArtigoModel>>(
      this, [r, id] { return r->listarArtigosPorCategoria(id); },
      [this, feito](QList<AjudaArtigoModel> lista, std::exception_ptr erro) {
        if (erro)
          Log::warn(QStringLiteral("[AjudaProvider] Erro ao carregar artigos da categoria: ") +
                    describeException(erro));
        else
          artigosCategoria_ = std::move(lista);
        carregando_ = false;
        emit changed();
        if (feito) feito();
      });
}

void AjudaProvider::abrirArtigo(const QString& id, std::function<void(std::optional<AjudaArtigoModel>)> feito) {
  struct Abertura {
    std::optional<AjudaArtigoModel> artigo;
    QList<AjudaArtigoModel> maisAcessados;
  };
  AjudaRepository* r = &repo();
  runInBackground<Abertura>(
      this,
      [r, id] {
        Abertura a;
        // read before the view is counted: the page shows the count it was opened with
        a.artigo = r->obterArtigoPorId(id);
        if (a.artigo) {
          r->registrarVisualizacao(id);
          a.maisAcessados = r->listarMaisAcessados(6);
        }
        return a;
      },
      [this, feito](Abertura a, std::exception_ptr erro) {
        if (erro) {
          Log::warn(QStringLiteral("[AjudaProvider] Erro ao abrir artigo: ") + describeException(erro));
          if (feito) feito(std::nullopt);
          return;
        }
        if (a.artigo) {
          artigoAtual_ = a.artigo;
          maisAcessados_ = std::move(a.maisAcessados);
          emit changed();
        }
        if (feito) feito(a.artigo);
      });
}

void AjudaProvider::pesquisar(const QString& consulta, Feito feito) {
  termoBusca_ = consulta;
  if (consulta.trimmed().isEmpty()) {
    ++geracaoBusca_;
    // a search still running will be dropped: its flag goes down with it
    if (buscando_) carregando_ = buscando_ = false;
    resultadosBusca_.clear();
    emit changed();
    if (feito) feito();
    return;
  }
  carregando_ = true;
  emit changed();
  AjudaRepository* r = &repo();
  // every key starts a search; one that ends after a newer one started is dropped, or a
  // slow "f" would replace the results of "fiado"
  const quint64 geracao = ++geracaoBusca_;
  buscando_ = true;
  runInBackground<QList<AjudaArtigoModel>>(
      this, [r, consulta] { return r->pesquisar(consulta); },
      [this, feito, geracao](QList<AjudaArtigoModel> lista, std::exception_ptr erro) {
        if (geracao != geracaoBusca_) {
          if (feito) feito();
          return;
        }
        if (erro)
          Log::warn(QStringLiteral("[AjudaProvider] Erro na busca de ajuda: ") + describeException(erro));
        else
          resultadosBusca_ = std::move(lista);
        buscando_ = false;
        carregando_ = false;
        emit changed();
        if (feito) feito();
      });
}

void AjudaProvider::limparBusca() {
  ++geracaoBusca_;
  if (buscando_) carregando_ = buscando_ = false;
  termoBusca_.clear();
  resultadosBusca_.clear();
  emit changed();
}

void AjudaProvider::enviarFeedback(const QString& artigoId, bool ajudou, const std::optional<QString>& observacao,
                                   Feito feito) {
  AjudaRepository* r = &repo();
  const bool atual = artigoAtual_ && artigoAtual_->id == artigoId;
  runInBackground<std::optional<AjudaArtigoModel>>(
      this,
      [r, artigoId, ajudou, observacao, atual] {
        // open to every reader, but only to a user still active as stored now
        const GuardaDeAcesso::Sessao quem = GuardaDeAcesso::sessao(r->database());
        if (quem.logado && !quem.usuario)
          throw AppException(QStringLiteral("Sua conta de usuário foi desativada. Contate o administrador."),
                             GuardaDeAcesso::kCodigoRecusa);
        r->registrarFeedback(artigoId, ajudou, observacao);
        return atual ? r->obterArtigoPorId(artigoId) : std::nullopt;
      },
      [this, artigoId, feito](std::optional<AjudaArtigoModel> novo, std::exception_ptr erro) {
        if (erro) {
          Log::warn(QStringLiteral("[AjudaProvider] Erro ao registrar feedback: ") + describeException(erro));
        } else {
          if (novo && artigoAtual_ && artigoAtual_->id == artigoId) artigoAtual_ = novo;
          emit changed();
        }
        if (feito) feito();
      });
}

void AjudaProvider::salvarArtigo(const AjudaArtigoModel& artigo,
                                 std::function<void(std::optional<QString> erro)> feito) {
  struct Gravacao {
    QList<AjudaCategoriaModel> categorias;
    QList<AjudaArtigoModel> maisAcessados;
    QList<AjudaArtigoModel> todos;
    std::optional<QList<AjudaArtigoModel>> artigosCategoria;
  };
  AjudaRepository* r = &repo();
  const std::optional<QString> categoriaId =
      categoriaSelecionada_ ? std::optional<QString>(categoriaSelecionada_->id) : std::nullopt;
  runInBackground<Gravacao>(
      this,
      [r, artigo, categoriaId] {
        // the help's articles are the company's to manage, held while they are written
        const GuardaDeAcesso::Resultado direito =
            GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("gerenciar os artigos de ajuda"), r->database());
        AjudaArtigoModel gravar = artigo;
        if (const std::optional<AjudaArtigoModel> atual = r->obterArtigoPorId(artigo.id)) {
          gravar.visualizacoes = atual->visualizacoes;
          gravar.feedbackPositivo = atual->feedbackPositivo;
          gravar.feedbackNegativo = atual->feedbackNegativo;
          gravar.versao = atual->versao + 1;
        }
        r->salvarArtigo(gravar);
        const std::optional<AjudaArtigoModel> lido = r->obterArtigoPorId(gravar.id);
        if (!lido || lido->titulo != gravar.titulo || lido->versao != gravar.versao)
          throw std::runtime_error("o artigo não foi encontrado no banco depois de salvo");
        Gravacao g{r->listarCategorias(), r->listarMaisAcessados(6), r->listarAtivos(), std::nullopt};
        if (categoriaId) g.artigosCategoria = r->listarArtigosPorCategoria(*categoriaId);
        return g;
      },
      [this, feito](Gravacao g, std::exception_ptr erro) {
        if (erro) {
          const QString texto = describeException(erro);
          Log::warn(QStringLiteral("[AjudaProvider] Erro ao salvar artigo: ") + texto);
          if (feito) feito(texto);
          return;
        }
        categorias_ = std::move(g.categorias);
        maisAcessados_ = std::move(g.maisAcessados);
        todos_ = std::move(g.todos);
        if (g.artigosCategoria) artigosCategoria_ = std::move(*g.artigosCategoria);
        emit changed();
        if (feito) feito(std::nullopt);
      });
}
