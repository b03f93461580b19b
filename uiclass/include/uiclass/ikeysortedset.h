// IKeySortedSet: elements kept in the order of a key taken from each element,
// at most one element per key.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <utility>

template <typename Element, typename Key, typename KeyOf = std::function<Key(const Element&)>>
class IKeySortedSet {
 public:
  // `estimate` is the number of elements expected; it is only a hint.
  explicit IKeySortedSet(std::size_t estimate = 100, KeyOf keyOf = KeyOf()) : keyOf_(std::move(keyOf)) {
    (void)estimate;
  }

  // Adds `element` unless an element with its key is there; true when added.
  bool add(const Element& element) { return elements_.emplace(keyOf_(element), element).second; }
  bool containsElementWithKey(const Key& key) const { return elements_.count(key) != 0; }
  // The element with `key`, or nullptr.
  Element* locateElementWithKey(const Key& key) {
    auto it = elements_.find(key);
    return it == elements_.end() ? nullptr : &it->second;
  }
  const Element* locateElementWithKey(const Key& key) const {
    auto it = elements_.find(key);
    return it == elements_.end() ? nullptr : &it->second;
  }
  // Removes the element with `key`; true when there was one.
  bool removeElementWithKey(const Key& key) { return elements_.erase(key) != 0; }
  std::size_t numberOfElements() const { return elements_.size(); }
  bool isEmpty() const { return elements_.empty(); }
  void removeAll() { elements_.clear(); }

  // Visits the elements in key order.
  template <typename Visitor>
  void forEach(Visitor&& visit) const {
    for (const auto& entry : elements_) visit(entry.second);
  }

 private:
  KeyOf keyOf_;
  std::map<Key, Element> elements_;
};
