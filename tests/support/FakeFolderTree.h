#pragma once

// A folder tree in memory for walks: files with any size, device and inode (hard links are one
// file under several names), folders on other devices, links, folders that cannot be opened
// or listed. Tests build it by path below "/"; the walk reads it through the FolderReader
// interface and the tree records what was asked of it.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/FolderReader.h"

namespace velnor::test {

class FakeFolderTree final : public platform::FolderReader {
public:
    struct Node {
        platform::EntryStatus status;
        std::map<std::string, std::shared_ptr<Node>> children;  // folders only
        bool openable = true;
        bool listable = true;
        // The listing gives no kind for this entry: the walk must read its status.
        bool kindUnlisted = false;
    };

    FakeFolderTree() : root_(folderNode(kDevice)) {}

    // A folder, with the folders above it, on `device` (the tree's own unless given).
    std::shared_ptr<Node> folder(const std::string& path, uint64_t device = kDevice) {
        std::shared_ptr<Node> node = root_;
        for (const std::string& piece : pieces(path)) {
            auto& child = node->children[piece];
            if (!child)
                child = folderNode(device);
            node = child;
        }
        return node;
    }
    // A file of `size` bytes; `links` names it more than once (add the other names with link()).
    std::shared_ptr<Node> file(const std::string& path, int64_t size, uint64_t links = 1) {
        auto node = std::make_shared<Node>();
        node->status = {platform::EntryKind::file, size, kDevice, nextInode_++, links};
        place(path, node);
        return node;
    }
    // Another name of the same file.
    void hardLink(const std::string& path, const std::shared_ptr<Node>& file) { place(path, file); }
    void symlink(const std::string& path) {
        auto node = std::make_shared<Node>();
        node->status = {platform::EntryKind::link, 20, kDevice, nextInode_++, 1};
        place(path, node);
    }

    // What the walk asked for.
    std::set<std::string> opened;      // folders opened by name below another
    std::set<std::string> statusRead;  // names whose status was read
    int openHandles() const { return static_cast<int>(handles_.size()); }
    int mostOpenAtOnce() const { return mostOpen_; }

    std::optional<std::string> resolve(const std::string& path) override {
        if (path == "/")
            return path;
        return find(path) ? std::optional<std::string>(normal(path)) : std::nullopt;
    }
    std::optional<Handle> open(const std::string& path) override {
        auto node = find(path);
        if (!node || node->status.kind != platform::EntryKind::folder || !node->openable)
            return std::nullopt;
        return handleFor(node, normal(path));
    }
    std::optional<Handle> openBelow(Handle folder, const char* relative) override {
        auto it = handles_.find(folder);
        if (it == handles_.end())
            return std::nullopt;
        std::shared_ptr<Node> node = it->second.node;
        std::string path = it->second.path;
        for (const std::string& piece : pieces(relative)) {
            auto child = node->children.find(piece);
            if (child == node->children.end())
                return std::nullopt;
            node = child->second;
            path += "/" + piece;
        }
        opened.insert(path);
        if (node->status.kind != platform::EntryKind::folder || !node->openable)
            return std::nullopt;
        return handleFor(node, path);
    }
    std::optional<platform::EntryStatus> status(Handle folder) override {
        auto it = handles_.find(folder);
        if (it == handles_.end())
            return std::nullopt;
        return it->second.node->status;
    }
    std::optional<platform::EntryStatus> statusOf(Handle folder, const char* name) override {
        auto it = handles_.find(folder);
        if (it == handles_.end())
            return std::nullopt;
        statusRead.insert(it->second.path + "/" + name);
        auto child = it->second.node->children.find(name);
        if (child == it->second.node->children.end())
            return std::nullopt;
        return child->second->status;
    }
    bool list(Handle folder,
              const std::function<void(std::string_view, platform::EntryKind)>& entry) override {
        auto it = handles_.find(folder);
        if (it == handles_.end() || !it->second.node->listable)
            return false;
        for (const auto& [name, node] : it->second.node->children)
            entry(name, node->kindUnlisted ? platform::EntryKind::unknown : node->status.kind);
        return true;
    }
    void close(Handle folder) override { handles_.erase(folder); }

    static constexpr uint64_t kDevice = 1;

private:
    struct Open {
        std::shared_ptr<Node> node;
        std::string path;
    };

    std::shared_ptr<Node> folderNode(uint64_t device) {
        auto node = std::make_shared<Node>();
        node->status = {platform::EntryKind::folder, 4096, device, nextInode_++, 2};
        return node;
    }
    static std::vector<std::string> pieces(const std::string& path) {
        std::vector<std::string> out;
        size_t at = 0;
        while (at <= path.size()) {
            const size_t slash = path.find('/', at);
            const size_t end = slash == std::string::npos ? path.size() : slash;
            if (end > at)
                out.push_back(path.substr(at, end - at));
            at = end + 1;
        }
        return out;
    }
    static std::string normal(const std::string& path) {
        std::string out;
        for (const std::string& piece : pieces(path))
            out += "/" + piece;
        return out.empty() ? "/" : out;
    }
    std::shared_ptr<Node> find(const std::string& path) const {
        std::shared_ptr<Node> node = root_;
        for (const std::string& piece : pieces(path)) {
            auto child = node->children.find(piece);
            if (child == node->children.end())
                return nullptr;
            node = child->second;
        }
        return node;
    }
    void place(const std::string& path, std::shared_ptr<Node> node) {
        const size_t slash = path.rfind('/');
        folder(path.substr(0, slash))->children[path.substr(slash + 1)] = std::move(node);
    }
    Handle handleFor(std::shared_ptr<Node> node, std::string path) {
        const Handle handle = nextHandle_++;
        handles_[handle] = {std::move(node), std::move(path)};
        mostOpen_ = std::max(mostOpen_, openHandles());
        return handle;
    }

    std::shared_ptr<Node> root_;
    std::map<Handle, Open> handles_;
    Handle nextHandle_ = 3;
    uint64_t nextInode_ = 100;
    int mostOpen_ = 0;
};

}  // namespace velnor::test
