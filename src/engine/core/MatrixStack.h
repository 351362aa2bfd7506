/*
 * Holds two independent stacks of matrices, where loading and multiplying change only the top
 * entry. reset puts one matrix on each and pop keeps the last, so top has an entry to return.
 */
#pragma once
// The model-view and projection matrix stacks custom render commands use:
// push, load the node's transform, draw, pop.

#include <vector>

#include "engine/core/Math.h"

namespace stage {

enum class MatrixStackType { ModelView, Projection };

class MatrixStack {
  public:
    MatrixStack() { reset(Mat4::identity()); }
    void reset(const Mat4& projection) {
        stacks_[0] = {Mat4::identity()};
        stacks_[1] = {projection};
    }
    // Duplicates the top, so changes made after a push are undone by its pop.
    void push(MatrixStackType t) { stack(t).push_back(stack(t).back()); }
    void pop(MatrixStackType t) {
        if (stack(t).size() > 1) stack(t).pop_back();
    }
    void load(MatrixStackType t, const Mat4& m) { stack(t).back() = m; }
    // The new matrix goes on the right, so points pass through m first and then through the
    // earlier top.
    void multiply(MatrixStackType t, const Mat4& m) { stack(t).back() = stack(t).back() * m; }
    const Mat4& top(MatrixStackType t) const { return stacks_[index(t)].back(); }
    size_t depth(MatrixStackType t) const { return stacks_[index(t)].size(); }

  private:
    static int index(MatrixStackType t) { return t == MatrixStackType::ModelView ? 0 : 1; }
    std::vector<Mat4>& stack(MatrixStackType t) { return stacks_[index(t)]; }
    std::vector<Mat4> stacks_[2];
};

}  // namespace stage
