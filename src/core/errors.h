#pragma once
// A failure that ends a handler and is shown to the operator as it is.
// Each layer derives its own kind (StorageError, LinkError); the dispatcher
// catches them all here without knowing the layers above the floor.

#include <QString>
#include <stdexcept>

namespace r2t6 {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

}  // namespace r2t6
