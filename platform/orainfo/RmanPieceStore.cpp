/*
 * Keeps pieces in a vector in first-added order, with a name-to-position index, so lookups go by
 * name and iteration keeps the order.
 */
#include "orainfo/RmanPieceStore.h"

void RmanPieceStore::AddPiece(const std::string& name, const ArchiveFileId_t& afileId, int32_t fileType, int64_t size)
{
    RmanPiece piece;
    piece.m_name = name;
    piece.m_afileId = afileId;
    piece.m_fileType = fileType;
    piece.m_size = size;
    const auto found = m_index.find(name);
    // A repeated name overwrites the piece in its old slot, keeping its place in the order.
    if (found != m_index.end()) {
        m_pieces[found->second] = piece;
        return;
    }
    m_index.emplace(name, m_pieces.size());
    m_pieces.push_back(piece);
}

const RmanPiece* RmanPieceStore::GetPieceByName(const std::string& name) const
{
    const auto found = m_index.find(name);
    return found == m_index.end() ? nullptr : &m_pieces[found->second];
}

void RmanPieceStore::IterateMap(const Step& step, int count) const
{
    // Without a step nothing is iterated.
    if (!step)
        return;
    for (const RmanPiece& piece : m_pieces)
        step(piece);
}
