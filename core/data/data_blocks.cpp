#include "data/data_blocks.h"

DataBlocks StartBlocks()
{
    DataBlocks blocks{};
    blocks.Msg4Data.fill(' ');
    return blocks;
}
